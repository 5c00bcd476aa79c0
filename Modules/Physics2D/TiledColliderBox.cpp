/*
 * Carries a box drawn around a sprite at its natural size over to the sprite's nine-slice layout
 * at its drawn size. Both corners first get a grid region and a slice record, and missing records
 * are settled before any point is moved. Clamping and scaling then go by the final region, which
 * may differ from the one first found. The output vector is touched once, at the very end, so a
 * false result leaves it as it was.
 */
#include "Modules/Physics2D/TiledColliderBox.h"

#include <cmath>

#include "Runtime/Graphics/SpriteTiling.h"

namespace
{
constexpr float kExtentTolerance = 0.000001f;

// The sprite's grid lines and outer edges in collider space.
struct SpriteGrid
{
    float x0, y0;         // left and bottom outer edges
    float right, top;     // right and top outer edges
    float X1, X2, Y1, Y2; // the border lines
};

// Example on x: width 100, pivot 0.5, border.x 10 and border.z 20 give x0 -50, X1 -40, X2 30 and
// right 50.
SpriteGrid GridOf(const ColliderSpriteTiling& t)
{
    SpriteGrid g;
    g.x0 = -t.pivot.x * t.oldSize.x;
    g.y0 = -t.pivot.y * t.oldSize.y;
    g.right = g.x0 + t.oldSize.x;
    g.top = g.y0 + t.oldSize.y;
    g.X1 = g.x0 + t.border.x;
    g.X2 = g.x0 + t.oldSize.x - t.border.z;
    g.Y1 = g.y0 + t.border.y;
    g.Y2 = g.y0 + t.oldSize.y - t.border.w;
    return g;
}

// Row (or column) of a coordinate: lines low/high, outer edges near/far; one of no extent is skipped.
int Band(float v, float low, float high, float nearEdge, float farEdge)
{
    // With lines -40 and 30 and edges -50 and 50, 35 gives 2, 0 gives 1 and -60 gives 0. If the
    // high line lies on the far edge, a value beyond it falls to the middle band instead.
    if (v >= high && std::fabs(high - farEdge) > kExtentTolerance)
        return 2;
    if (v >= low && std::fabs(low - farEdge) > kExtentTolerance)
        return 1;
    // A low line before the near edge (a negative border) leaves no first band, so the middle one
    // takes over.
    if (low < nearEdge)
        return 1;
    if (std::fabs(low - nearEdge) > kExtentTolerance)
        return 0;
    return 1;
}

const NineSliceRect* RecordOf(const NineSliceRect* slices, int count, int id)
{
    for (int i = 0; i < count; ++i)
        if (slices[i].sliceId == id)
            return &slices[i];
    return nullptr;
}

// The first record of a replacement slice for a region without one (null for the corners' regions).
const NineSliceRect* ReplacementOf(const NineSliceRect* slices, int count, int region)
{
    static const int kOne[] = {0, 2};
    static const int kThree[] = {0, 6};
    static const int kFour[] = {1, 3, 5, 7};
    static const int kFive[] = {2, 8};
    static const int kSeven[] = {6, 8};
    const int* ids = nullptr;
    int idCount = 0;
    switch (region)
    {
        case 1:
            ids = kOne, idCount = 2;
            break;
        case 3:
            ids = kThree, idCount = 2;
            break;
        case 4:
            ids = kFour, idCount = 4;
            break;
        case 5:
            ids = kFive, idCount = 2;
            break;
        case 7:
            ids = kSeven, idCount = 2;
            break;
        default:
            return nullptr;
    }
    // The order of the records decides, not the order of the ids in the list.
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < idCount; ++k)
            if (slices[i].sliceId == ids[k])
                return &slices[i];
    return nullptr;
}

// One axis of a point relative to its slice's source corner, placed in the slice's drawn extent.
float PlaceAxis(float p, float sourceLength, float destinationLength, bool outerLow, bool outerHigh)
{
    const float half = 0.5f * sourceLength;
    const float scale = destinationLength / sourceLength;
    float placed = (p - half) * scale;
    // A part beyond the outer edge is not scaled: with source 10 and drawn 20, p = -3 gives -(8 -
    // 5 + 10) = -13 and returns -3, while p = 12 returns 22. Inside, p = 4 gives (4 - 5) * 2 = -2
    // and returns 8.
    if ((p < 0.0f && outerLow) || (p > sourceLength && outerHigh))
        placed = std::copysign(std::fabs(p - half) - half + half * scale, p);
    return 0.5f * destinationLength + placed;
}

struct Corner
{
    Vector2f p;
    int region = -1;
    const NineSliceRect* record = nullptr;
};
} // namespace

bool TileColliderBox(const ColliderSpriteTiling& tiling, const Vector2f& a, const Vector2f& b,
                     std::vector<TiledBoxPath>& out)
{
    if (tiling.drawMode != int32_t(SpriteDrawMode::kSliced))
        return false;
    const SpriteGrid g = GridOf(tiling);
    NineSliceRect slices[kNineSliceCount];
    int sliceCount = 0;
    const Vector2f origin(-tiling.pivot.x * tiling.newSize.x, -tiling.pivot.y * tiling.newSize.y);
    BuildNineSliceGrid(tiling.border, origin, tiling.newSize, tiling.oldSize, slices, sliceCount);
    Corner corners[2] = {{a}, {b}};
    for (Corner& c : corners)
    {
        const int row = Band(c.p.y, g.Y1, g.Y2, g.y0, g.top);
        const int column = Band(c.p.x, g.X1, g.X2, g.x0, g.right);
        // Regions run from 0 at the bottom left to 8 at the top right; row 2 and column 1 give 7.
        c.region = row * 3 + column;
        c.record = RecordOf(slices, sliceCount, c.region);
    }
    // The region has to follow the replacement record, because it later picks the source origin
    // and the axes to clamp.
    for (Corner& c : corners)
        if (c.record == nullptr)
            if ((c.record = ReplacementOf(slices, sliceCount, c.region)) != nullptr)
                c.region = c.record->sliceId;
    if (corners[0].record == nullptr && corners[1].record == nullptr)
        return false;
    for (int i = 0; i < 2; ++i)
        if (corners[i].record == nullptr)
        {
            corners[i].record = corners[1 - i].record;
            corners[i].region = corners[1 - i].region;
        }
    const auto middleRow = [](int region) { return region >= 3 && region <= 5; };
    const auto middleColumn = [](int region) { return region % 3 == 1; };
    // Tested on the unclamped corners, since clamping would press a box wholly below or above the
    // middle row onto one line. A corner exactly on Y1 or Y2 is enough to pass.
    if (middleRow(corners[0].region) && middleRow(corners[1].region) &&
        ((a.y < g.Y1 && b.y < g.Y1) || (a.y > g.Y2 && b.y > g.Y2)))
        return false;
    if (middleColumn(corners[0].region) && middleColumn(corners[1].region) &&
        ((a.x < g.X1 && b.x < g.X1) || (a.x > g.X2 && b.x > g.X2)))
        return false;
    Vector2f placed[2];
    for (int i = 0; i < 2; ++i)
    {
        Corner& c = corners[i];
        const int row = c.region / 3, column = c.region % 3;
        if (middleRow(c.region))
            c.p.y = std::fmin(std::fmax(c.p.y, g.Y1), g.Y2);
        if (middleColumn(c.region))
            c.p.x = std::fmin(std::fmax(c.p.x, g.X1), g.X2);
        const float originX = column == 0 ? g.x0 : (column == 1 ? g.X1 : g.X2);
        const float originY = row == 0 ? g.y0 : (row == 1 ? g.Y1 : g.Y2);
        const NineSliceRect& r = *c.record;
        placed[i] =
            Vector2f(r.destinationPosition.x + PlaceAxis(c.p.x - originX, r.sourceSize.x, r.destinationSize.x,
                                                         column == 0, column == 2),
                     r.destinationPosition.y +
                         PlaceAxis(c.p.y - originY, r.sourceSize.y, r.destinationSize.y, row == 0, row == 2));
        // A zero source length makes the scale infinite or NaN, and such a corner ends the call
        // here.
        if (!std::isfinite(placed[i].x) || !std::isfinite(placed[i].y))
            return false;
    }
    TiledBoxPath path;
    // From a along its own x to b's height, then b, then back down: clockwise when a is the lower
    // left.
    path.points[0] = Vector2f(placed[0].x, placed[0].y);
    path.points[1] = Vector2f(placed[0].x, placed[1].y);
    path.points[2] = Vector2f(placed[1].x, placed[1].y);
    path.points[3] = Vector2f(placed[1].x, placed[0].y);
    out.push_back(path);
    return true;
}
