#include "Managed/ZuvEvovado/Records/ModelVertex.h"

#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"

namespace ZuvEvovado
{
namespace
{
bool Same(float a, float b)
{
    return RazezAraruz::vectormath::SameFloat(a, b);
}

std::uint32_t Bits(float value)
{
    // +0 and -0 are equal, so they hash alike; every NaN hashes as one.
    if (value == 0.0f)
        return 0;
    if (value != value)
        return 0x7FC00000u;
    return static_cast<std::uint32_t>(RazezAraruz::vectormath::FloatBits(value));
}
} // namespace

bool ModelVertex::Equals(const ModelVertex& other) const
{
    return Same(position.x, other.position.x) && Same(position.y, other.position.y) &&
           Same(position.z, other.position.z) && Same(color.r, other.color.r) &&
           Same(color.g, other.color.g) && Same(color.b, other.color.b) && Same(color.a, other.color.a) &&
           Same(normal.x, other.normal.x) && Same(normal.y, other.normal.y) &&
           Same(normal.z, other.normal.z) && Same(tangent.x, other.tangent.x) &&
           Same(tangent.y, other.tangent.y) && Same(tangent.z, other.tangent.z) &&
           Same(tangent.w, other.tangent.w) && Same(uv0.x, other.uv0.x) && Same(uv0.y, other.uv0.y);
}

std::int32_t ModelVertex::GetHashCode() const
{
    std::uint32_t hash = static_cast<std::uint32_t>(PositionHash(position.x, position.y, position.z));
    for (float value : {color.r, color.g, color.b, color.a, normal.x, normal.y, normal.z, tangent.x,
                        tangent.y, tangent.z, tangent.w, uv0.x, uv0.y})
        hash = hash * 31u + Bits(value);
    return static_cast<std::int32_t>(hash);
}
} // namespace ZuvEvovado
