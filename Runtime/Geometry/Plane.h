#pragma once
// Plane: normal and distance (16 bytes). A point p is inside (on the kept side) when
// dot(normal, p) + distance >= 0; that sum is its signed distance. Plain value type; any thread.

#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float nx, float ny, float nz, float d) : normal(nx, ny, nz), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

static_assert(sizeof(Plane) == 16, "Plane is a normal and a distance");
