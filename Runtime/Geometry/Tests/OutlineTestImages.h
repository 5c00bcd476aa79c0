/*
 * Turns rows of text into RGBA images and coordinate pairs into contours, so that tests can write
 * both as short literals, and measures signed area to tell a contour's orientation.
 */
#pragma once
// Small hand-made alpha images for the outline tests: rows of '#' (opaque) and '.' (transparent).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Geometry/OutlineTypes.h"

struct TestImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

inline TestImage MakeTestImage(std::initializer_list<const char*> rows, uint8_t opaqueAlpha = 255)
{
    TestImage image;
    for (const char* row : rows)
    {
        std::string text(row);
        // The last row sets the width, so all rows must have equal length for y * width + x to
        // find the right pixel.
        image.width = static_cast<int>(text.size());
        for (char c : text)
        {
            uint8_t alpha = c == '#' ? opaqueAlpha : 0;
            image.rgba.insert(image.rgba.end(), {200, 100, 50, alpha});
        }
        ++image.height;
    }
    return image;
}

// Twice the signed area (positive for the orientation of outer contours).
inline double DoubleSignedArea(const OutlinePointArray& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlinePoint& a = points[i];
        // Wraps to the first point for the closing edge; an 8 x 8 square sums to 128.
        const OutlinePoint& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum;
}

inline OutlineContour MakeContour(std::initializer_list<std::pair<float, float>> xy,
                                  int sign = kOutlineSignOuter)
{
    OutlineContour contour;
    contour.sign = sign;
    for (auto [x, y] : xy)
    {
        OutlinePoint p;
        p.x = x;
        p.y = y;
        contour.points.push_back(p);
    }
    // Simplification tests compare against this copy.
    contour.tracedPoints = contour.points;
    return contour;
}
