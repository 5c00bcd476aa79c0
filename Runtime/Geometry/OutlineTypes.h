#pragma once
// The records of sprite outline generation shared by the tracer, the simplifier and the triangulator:
// contour points, contours and their bounds. Coordinates are pixel corners with the origin at the
// image's first pixel (x to the right, y growing with the row index); bounds are a Rectf in the same
// coordinates. Plain values; a contour list belongs to the tracer run or caller that holds it and is
// used by one thread at a time.

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kOutlineSignOuter = '+';
inline constexpr int kOutlineSignHole = '-';
// removalCost of a point that may not be removed.
inline constexpr float kOutlineNotRemovable = -1.0f;

struct OutlinePoint
{
    float x = 0.0f;
    float y = 0.0f;
    // The simplifier's working values.
    float normalX = 0.0f;
    float normalY = 0.0f;
    float convexity = 0.0f;
    float accumulatedCost = 0.0f;
    float removalCost = 0.0f;
    float displacement = 0.0f;
};

static_assert(sizeof(OutlinePoint) == 32, "OutlinePoint is eight packed floats");

using OutlinePointArray = dynamic_array<OutlinePoint>;

struct OutlineContour
{
    OutlinePointArray points{kMemGeometry};
    int imageWidth = 0;
    int imageHeight = 0;
    // kOutlineSignOuter for an outer contour (positive signed area), kOutlineSignHole for a hole.
    int sign = kOutlineSignOuter;
    // Absolute enclosed area.
    float area = 0.0f;
    // Bounds of points, clamped to the image.
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    // The points as first built: the simplifier's starting set.
    OutlinePointArray tracedPoints{kMemGeometry};
    // The simplifier's work list.
    dynamic_array<int> dirtyIndices{kMemGeometry};
};

using OutlineContourList = dynamic_array<OutlineContour>;
