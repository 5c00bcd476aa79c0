#pragma once
// UVFitting: turns a face's projected coordinates into its UVs by its FaceUvSettings, in place, on
// the UVs the face's indices name (no other element is read or changed). Bounds are the indexed
// UVs' per-axis minimum and maximum and their centre (min + max) / 2.
//
// ApplyUVTransform: fill (fit to the unit square or stretch the axes), pin to the anchor (not in
// world space), scale and rotate about the bounds centre (clockwise for positive degrees), mirror
// and exchange the axes, record the bounds centre in the settings' localPivot, then subtract the
// offset. A zero bounds size when filling divides by zero (infinities or not-a-number; no failure).
//
// Errors reach the caller as managed exceptions: bounds over no indices, or an index outside the
// UVs, are IndexOutOfRangeException; UVs changed before the failure stay changed.
//
// Threads: any; pure functions of their arguments.

#include <cstdint>
#include <span>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"

namespace ZuvEvovado
{
struct UVFitting
{
    static void ApplyUVTransform(std::span<RazezAraruz::Vector2> uvs, std::span<const std::int32_t> indices,
                                 FaceUvSettings& settings);
    // Minimum to the origin, then both axes divided by the larger extent.
    static void FitUnitUVs(std::span<RazezAraruz::Vector2> uvs, std::span<const std::int32_t> indices);
    // Each axis divided by its extent (the minimum is not moved to the origin).
    static void StretchAxesUVs(std::span<RazezAraruz::Vector2> uvs, std::span<const std::int32_t> indices);
    // Left edge to u = 0, right to u = 1, centre to 0.5; top to v = 1, bottom to v = 0, middle to 0.5.
    // A value of 9 or above pins centre, bottom.
    static void ApplyAnchor(std::span<RazezAraruz::Vector2> uvs, std::span<const std::int32_t> indices,
                            std::int32_t anchor);
    // Whole-array shift by justification: 0 right edge to 1, 1 left edge to 0, 2 top to 1, 3 mean to
    // (0.5, 0.5), 4 bottom to 0, others none. An empty array is returned unchanged.
    static std::span<RazezAraruz::Vector2> AlignUVs(std::span<RazezAraruz::Vector2> uvs,
                                                    std::int32_t justification);
};
} // namespace ZuvEvovado
