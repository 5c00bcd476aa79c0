/*
 * Moves, scales and rotates the UVs that a list of indices names, writing each result back into
 * the caller's array. ApplyUVTransform runs the whole sequence, and each step works on the UVs as
 * the previous one left them, so the order decides the result. The steps share the bounds helpers
 * and Shift, which subtracts. AlignUVs stands apart: it takes no indices and shifts the whole
 * array.
 */
#include "Managed/ZuvEvovado/Uvs/UVFitting.h"

#include <algorithm>
#include <cmath>

#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Vector2;

constexpr const char* kUvIndexMessage = "Index was outside the bounds of the array.";

Vector2& At(std::span<Vector2> uvs, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= uvs.size())
        RaiseIndexError(kUvIndexMessage);
    return uvs[static_cast<std::size_t>(index)];
}

struct Bounds
{
    Vector2 min;
    Vector2 max;
    Vector2 Centre() const { return Vector2{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

// The indexed UVs' per-axis minimum and maximum (the geometry helpers' smallest and largest
// vectors over indices).
Bounds IndexedBounds(std::span<Vector2> uvs, std::span<const std::int32_t> indices)
{
    // No indices means no minimum or maximum, so this raises. ApplyUVTransform therefore fails on
    // an empty list under every setting, since its pivot step needs bounds.
    if (indices.empty())
        RaiseIndexError(kUvIndexMessage);
    return Bounds{GeometryMath::SmallestVector2(uvs, indices), GeometryMath::LargestVector2(uvs, indices)};
}

// Subtracts s once per list entry, so an index listed twice moves by 2s.
void Shift(std::span<Vector2> uvs, std::span<const std::int32_t> indices, Vector2 s)
{
    for (std::int32_t index : indices)
    {
        Vector2& uv = At(uvs, index);
        uv = Vector2{uv.x - s.x, uv.y - s.y};
    }
}
} // namespace

void UVFitting::FitUnitUVs(std::span<Vector2> uvs, std::span<const std::int32_t> indices)
{
    Shift(uvs, indices, IndexedBounds(uvs, indices).min);
    // Measured again after the shift: with the minimum at zero, the maximum is the extent. UVs
    // over 2..6 by 1..3 become 0..4 by 0..2, and dividing both axes by 4 gives 0..1 by 0..0.5,
    // keeping the proportions.
    const Vector2 m = IndexedBounds(uvs, indices).max;
    const float divisor = m.x > m.y ? m.x : m.y;
    for (std::int32_t index : indices)
    {
        Vector2& uv = At(uvs, index);
        uv = Vector2{uv.x / divisor, uv.y / divisor};
    }
}

void UVFitting::StretchAxesUVs(std::span<Vector2> uvs, std::span<const std::int32_t> indices)
{
    const Bounds b = IndexedBounds(uvs, indices);
    // The minimum is divided too: u over 2..6 has size 4 and ends at 0.5..1.5.
    const Vector2 size{b.max.x - b.min.x, b.max.y - b.min.y};
    for (std::int32_t index : indices)
    {
        Vector2& uv = At(uvs, index);
        uv = Vector2{uv.x / size.x, uv.y / size.y};
    }
}

void UVFitting::ApplyAnchor(std::span<Vector2> uvs, std::span<const std::int32_t> indices,
                            std::int32_t anchor)
{
    const Bounds b = IndexedBounds(uvs, indices);
    // Values past the last pin (and negative ones) pin centre, bottom.
    const std::int32_t pin =
        anchor >= 0 && anchor < 9 ? anchor : static_cast<std::int32_t>(Anchor::LowerCenter);
    const std::int32_t column = pin % 3; // 0 left, 1 centre, 2 right
    const std::int32_t row = pin / 3;    // 0 top, 1 middle, 2 bottom
    Vector2 s{0.0f, 0.0f};
    // Each value is the distance to the target, which Shift subtracts. For u over 2..6, left gives
    // 2, right gives 5, and centre gives 2 + 2 - 0.5 = 3.5, which brings the middle from 4 to 0.5.
    s.x = column == 0 ? b.min.x : column == 2 ? b.max.x - 1.0f : b.min.x + (b.max.x - b.min.x) * 0.5f - 0.5f;
    s.y = row == 0 ? b.max.y - 1.0f : row == 1 ? b.min.y + (b.max.y - b.min.y) * 0.5f - 0.5f : b.min.y;
    Shift(uvs, indices, s);
}

void UVFitting::ApplyUVTransform(std::span<Vector2> uvs, std::span<const std::int32_t> indices,
                                 FaceUvSettings& settings)
{
    if (settings.fitMode == UVFitMode::StretchAxes)
        StretchAxesUVs(uvs, indices);
    else if (settings.fitMode == UVFitMode::FitUnit)
        FitUnitUVs(uvs, indices);

    if (!settings.useWorldSpace && settings.anchor != Anchor::None)
        ApplyAnchor(uvs, indices, static_cast<std::int32_t>(settings.anchor));

    if (settings.scale.x != 1.0f || settings.scale.y != 1.0f || settings.rotation != 0.0f)
    {
        // Taken once before the loop: the writes below change the bounds, and every UV must turn
        // about the same point.
        const Vector2 c = IndexedBounds(uvs, indices).Centre();
        for (std::int32_t index : indices)
        {
            Vector2& uv = At(uvs, index);
            uv = GeometryMath::RotateAroundPoint(GeometryMath::ScaleAroundPoint(uv, c, settings.scale), c,
                                                 settings.rotation);
        }
    }

    if (settings.mirrorU || settings.mirrorV || settings.exchangeUV)
    {
        for (std::int32_t index : indices)
        {
            Vector2& uv = At(uvs, index);
            // Negation mirrors about zero, not the bounds centre, and comes before the exchange:
            // (0.25, 0.5) with mirrorU and exchangeUV becomes (0.5, -0.25).
            const float u = settings.mirrorU ? -uv.x : uv.x;
            const float v = settings.mirrorV ? -uv.y : uv.y;
            uv = settings.exchangeUV ? Vector2{v, u} : Vector2{u, v};
        }
    }

    // Recorded before the offset is subtracted, so the pivot does not include it.
    settings.localPivot = IndexedBounds(uvs, indices).Centre();
    Shift(uvs, indices, settings.offset);
}

std::span<Vector2> UVFitting::AlignUVs(std::span<Vector2> uvs, std::int32_t justification)
{
    if (uvs.empty())
        return uvs;
    Vector2 min = uvs[0], max = uvs[0], sum{0.0f, 0.0f};
    for (const Vector2& uv : uvs)
    {
        min = Vector2{std::min(min.x, uv.x), std::min(min.y, uv.y)};
        max = Vector2{std::max(max.x, uv.x), std::max(max.y, uv.y)};
        sum = sum + uv;
    }
    const float n = static_cast<float>(uvs.size());
    Vector2 s{0.0f, 0.0f};
    switch (justification)
    {
        case 0:
            s = Vector2{max.x - 1.0f, 0.0f};
            break;
        case 1:
            s = Vector2{min.x, 0.0f};
            break;
        case 2:
            s = Vector2{0.0f, max.y - 1.0f};
            break;
        case 3:
            // The mean can differ from the bounds centre: u of 0, 0 and 3 has mean 1, so the shift
            // is 0.5.
            s = Vector2{sum.x / n - 0.5f, sum.y / n - 0.5f};
            break;
        case 4:
            s = Vector2{0.0f, min.y};
            break;
        default:
            break;
    }
    for (Vector2& uv : uvs)
        uv = Vector2{uv.x - s.x, uv.y - s.y};
    return uvs;
}
} // namespace ZuvEvovado
