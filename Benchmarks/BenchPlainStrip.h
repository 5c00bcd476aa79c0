#pragma once
// The plain strip the line and trail benchmarks compare the builder with: two 24-byte vertices a
// point across the segment's view-facing perpendicular (x and y of p × d, normalised), half wide to
// each side, without joins, curve or gradient. toView takes a point into view space; output takes
// the view-space vertices to where they are drawn.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Math/Matrix4x4.h"

template <class ToView>
void WritePlainStrip(uint8_t*& cursor, const Matrix4x4f& output, const Vector3f* points, size_t count,
                     float half, uint32_t color, ToView toView)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p = toView(points[i]);
        const Vector3f q = toView(points[i + 1 < count ? i + 1 : i]);
        const Vector3f r = toView(points[i + 1 < count ? i : i - 1]);
        const Vector3f d(q.x - r.x, q.y - r.y, q.z - r.z);
        float px = p.y * d.z - p.z * d.y;
        float py = p.z * d.x - p.x * d.z;
        const float len = std::sqrt(px * px + py * py);
        px = px / len * half;
        py = py / len * half;
        const float u = float(i) / float(count - 1);
        WriteLineVertex(cursor, output, p.x - px, p.y - py, p.z, color, u, 1.0f);
        WriteLineVertex(cursor, output, p.x + px, p.y + py, p.z, color, u, 0.0f);
    }
}
