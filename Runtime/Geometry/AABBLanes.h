#pragma once
// A box's centre and extents broadcast to four SSE lanes each, for tests of one box against four
// planes at a time. The box's six floats are read as two overlapping four-float loads.

#include <immintrin.h>

#include "Runtime/Geometry/AABB.h"

struct AABBLanes
{
    __m128 cx, cy, cz, ex, ey, ez;

    explicit AABBLanes(const AABB& box)
    {
        const __m128 low = _mm_loadu_ps(&box.m_Center.x);  // cx cy cz ex
        const __m128 high = _mm_loadu_ps(&box.m_Center.z); // cz ex ey ez
        cx = _mm_shuffle_ps(low, low, _MM_SHUFFLE(0, 0, 0, 0));
        cy = _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1));
        cz = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2));
        ex = _mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3));
        ey = _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2));
        ez = _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3));
    }
};
