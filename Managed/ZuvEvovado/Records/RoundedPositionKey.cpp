/*
 * Coordinates become whole thousandths in two ways: the key rounds them, while PositionHash
 * truncates them. Key comparison uses the raising quantiser and the key's hash the saturating one;
 * both share Scaled and the same limits, so components that compare equal feed equal integers to
 * the hash. Both hashes finish in Combine, and a change to the rounding must reach comparison and
 * hash together or equal keys would land in different buckets.
 */
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

namespace ZuvEvovado
{
namespace
{
constexpr float kScale = 1000.0f;
// Doubles just outside what rounds into the 32-bit range.
constexpr double kUpperLimit = 2147483647.5;
constexpr double kLowerLimit = -2147483648.5;

// Half to even: the default rounding mode of nearbyint.
double Scaled(float component)
{
    // The product is taken in float and then widened: 0.0025 gives 2.5 and rounds to 2, 0.0035
    // gives 3.5 and rounds to 4.
    return std::nearbyint(static_cast<double>(component * kScale));
}

bool Representable(double rounded)
{
    // The first test fails only for not-a-number. The value is already whole, so the strict limits
    // still admit -2147483648 and 2147483647 themselves.
    return rounded == rounded && rounded < kUpperLimit && rounded > kLowerLimit;
}

std::int32_t TruncatedModulo(float component)
{
    const double scaled = static_cast<double>(component * kScale);
    std::int64_t truncated = 0;
    // Converting a double that does not fit a 64-bit integer is undefined in C++, so these cases
    // are settled before the cast.
    if (scaled != scaled)
        truncated = std::numeric_limits<std::int64_t>::min();
    else if (scaled >= 9.2233720368547758e18)
        truncated = std::numeric_limits<std::int64_t>::max();
    else if (scaled <= -9.2233720368547758e18)
        truncated = std::numeric_limits<std::int64_t>::min();
    else
        truncated = static_cast<std::int64_t>(scaled);
    // The remainder keeps the sign of the dividend and always fits 32 bits: -1.5 gives -1500, and
    // 3000000 gives 3000000000 % 2147483647 = 852516353.
    return static_cast<std::int32_t>(truncated % 2147483647);
}

// Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined.
std::uint32_t Wrapping(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

std::int32_t Combine(std::int32_t x, std::int32_t y, std::int32_t z)
{
    // This is h = 27, then h = h * 29 + component three times, multiplied out: 29 * 29 = 841 and
    // 27 * 29 * 29 * 29 = 658503.
    return static_cast<std::int32_t>(Wrapping(x) * 841u + Wrapping(y) * 29u + Wrapping(z) + 658503u);
}
} // namespace

std::int32_t QuantizeComponent(float component)
{
    const double rounded = Scaled(component);
    if (!Representable(rounded))
        RaiseOverflow();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t QuantizeComponentSaturated(float component)
{
    const double rounded = Scaled(component);
    if (rounded != rounded)
        return 0;
    if (rounded >= kUpperLimit)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= kLowerLimit)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t PositionHash(float x, float y, float z)
{
    return Combine(TruncatedModulo(x), TruncatedModulo(y), TruncatedModulo(z));
}

QuantizedPosition RoundedPositionKey::Quantized() const
{
    const std::int32_t qx = QuantizeComponent(m_Value.x);
    const std::int32_t qy = QuantizeComponent(m_Value.y);
    return QuantizedPosition{qx, qy, QuantizeComponent(m_Value.z)};
}

bool RoundedPositionKey::Equals(const RoundedPositionKey& other) const
{
    return Equals(other.m_Value);
}

// Later components are not quantised once one differs: x of 0.001 against 0.002 answers false even
// if z is not-a-number, but with equal x and y that z raises.
bool RoundedPositionKey::Equals(RazezAraruz::Vector3 other) const
{
    // Component by component, stopping at the first difference.
    if (QuantizeComponent(m_Value.x) != QuantizeComponent(other.x))
        return false;
    if (QuantizeComponent(m_Value.y) != QuantizeComponent(other.y))
        return false;
    return QuantizeComponent(m_Value.z) == QuantizeComponent(other.z);
}

bool RoundedPositionKey::Equals(scripting::Object* other) const
{
    if (other == nullptr)
        return false;
    scripting::ClassRecord* klass = scripting::ObjectGetClass(other);
    // The class must match before the unboxed pointer is read as a Vector3.
    if (klass == scripting::ManagedClassOf<RazezAraruz::Vector3>::Get())
        return Equals(*static_cast<const RazezAraruz::Vector3*>(scripting::ObjectUnbox(other)));
    return false;
}

// For x of 0.0006 and 0.0014, with y and z zero, both round to 1 and hash to 841 + 658503 =
// 659344. PositionHash would truncate them to 0 and 1 and tell them apart.
std::int32_t RoundedPositionKey::GetHashCode() const
{
    return Combine(QuantizeComponentSaturated(m_Value.x), QuantizeComponentSaturated(m_Value.y),
                   QuantizeComponentSaturated(m_Value.z));
}

// Formats the stored components, not the quantised ones, so equal keys can give different text.
std::string RoundedPositionKey::ToText() const
{
    std::string x;
    std::string y;
    std::string z;
    scripting::FormatSingle(m_Value.x, "", x);
    scripting::FormatSingle(m_Value.y, "", y);
    scripting::FormatSingle(m_Value.z, "", z);
    return "(" + x + ", " + y + ", " + z + ")";
}

scripting::String* RoundedPositionKey::ToString() const
{
    return scripting::StringNew(ToText().c_str());
}
} // namespace ZuvEvovado
