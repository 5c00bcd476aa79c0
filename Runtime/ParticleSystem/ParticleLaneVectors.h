#pragma once
// The lane-vector arithmetic the particle geometry writers share (three components of four particles
// at a time, ParticleLaneVector) and the staging block their per-particle stream values go into.
//
// Threads: plain values; a staging block belongs to the call that made it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

// The staging block stays in the writer's frame up to this size.
inline constexpr size_t kParticleStagingStackBytes = 1984;

namespace particle_lanes
{
using V = ParticleLaneVector;

LANE_INLINE __m128 Set(float v)
{
    return _mm_set1_ps(v);
}
LANE_INLINE V Broadcast(const Vector3f& v)
{
    return V{Set(v.x), Set(v.y), Set(v.z)};
}
LANE_INLINE V Add(const V& a, const V& b)
{
    return V{_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
LANE_INLINE V Sub(const V& a, const V& b)
{
    return V{_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
LANE_INLINE V Mul(const V& a, __m128 s)
{
    return V{_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)};
}
// Each component times the matching component of s.
LANE_INLINE V MulComponents(const V& a, const V& s)
{
    return V{_mm_mul_ps(a.x, s.x), _mm_mul_ps(a.y, s.y), _mm_mul_ps(a.z, s.z)};
}
LANE_INLINE V Cross(const V& a, const V& b)
{
    return V{_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
             _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
             _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
LANE_INLINE __m128 Dot(const V& a, const V& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}
LANE_INLINE V Select(__m128 mask, const V& a, const V& b)
{
    return V{LaneSelect({mask}, a.x, b.x), LaneSelect({mask}, a.y, b.y), LaneSelect({mask}, a.z, b.z)};
}
// x·a + y·b + z·c for basis columns a, b, c.
LANE_INLINE V Combine(const V& a, __m128 x, const V& b, __m128 y, const V& c, __m128 z)
{
    return Add(Add(Mul(a, x), Mul(b, y)), Mul(c, z));
}

// The 3 × 3 columns of a column-major matrix, broadcast.
struct LaneMatrix
{
    V column[3];
    V Apply(const V& v) const { return Combine(column[0], v.x, column[1], v.y, column[2], v.z); }
};
inline LaneMatrix BroadcastMatrix(const float (&m)[9])
{
    LaneMatrix out;
    for (int c = 0; c < 3; ++c)
        out.column[c] = V{Set(m[3 * c]), Set(m[3 * c + 1]), Set(m[3 * c + 2])};
    return out;
}
// The upper 3 × 3 of m, column-major.
inline void Upper3x3(const Matrix4x4f& m, float (&out)[9])
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = m.Get(r, c);
}
inline LaneMatrix BroadcastMatrix(const Matrix4x4f& m)
{
    float upper[9];
    Upper3x3(m, upper);
    return BroadcastMatrix(upper);
}

LANE_INLINE __m128 SquaredLengthAboveGuard(__m128 squared)
{
    return _mm_cmpgt_ps(squared, lane_detail::Splat(kLaneSquaredLengthGuardBits));
}

// The unit vector, or the fallback where the squared length is not above 1e-30.
LANE_INLINE V NormalizeOr(const V& v, const Vector3f& fallback)
{
    const __m128 squared = Dot(v, v);
    V n = v;
    LaneNormalizeOrZero(n.x, n.y, n.z);
    return Select(SquaredLengthAboveGuard(squared), n, Broadcast(fallback));
}
} // namespace particle_lanes

// Zeroed, 16-byte aligned bytes for one call: in the frame up to kParticleStagingStackBytes, else
// from the temporary job label. Data() is null when that allocation fails.
class ParticleStagingBlock
{
public:
    explicit ParticleStagingBlock(size_t bytes) : m_Data(m_Local)
    {
        if (bytes > sizeof(m_Local))
        {
            m_Data = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempJobAlloc, bytes, kAlignment));
            m_Heap = m_Data != nullptr;
        }
        if (m_Data != nullptr)
            std::memset(m_Data, 0, bytes);
    }
    ~ParticleStagingBlock()
    {
        if (m_Heap)
            FREE_WITH_LABEL(kMemTempJobAlloc, m_Data);
    }
    ParticleStagingBlock(const ParticleStagingBlock&) = delete;
    ParticleStagingBlock& operator=(const ParticleStagingBlock&) = delete;
    uint8_t* Data() const { return m_Data; }

private:
    static constexpr size_t kAlignment = 16;
    alignas(kAlignment) uint8_t m_Local[kParticleStagingStackBytes];
    uint8_t* m_Data;
    bool m_Heap = false;
};
