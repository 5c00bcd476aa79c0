/*
 * Repeats a sprite's collider outline, or a box given by two corners, over the slices and tiles of
 * the resized sprite. For outlines, the calling thread cuts the paths into nine regions, a job per
 * slice places the pieces in that slice's tiles, and a completion step joins the results in the
 * destination. For a box, one job places the two corners and writes a rectangle per tile, or a
 * single one. Both routes share a heap block that the last step frees, and both write through a
 * pointer to the destination, which must therefore outlive the fence. Point counts are checked
 * against a limit before tiles are laid out, since the layout's integer counts rely on it.
 */
#include "Modules/Physics2D/ColliderShapeTiling.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "Modules/Physics2D/ColliderTilingExtension.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kAppendSkipSquared = 1e-10f; // a piece point within 0.00001 of its last or first
// Below this cross product an edge counts as parallel to a slice line, which keeps the division in
// IntersectLine away from zero.
constexpr float kLineDenominator = 1e-6f;
// A fraction of the edge's length, not a distance: a crossing may lie this far beyond either end
// and still count.
constexpr float kLineSlack = 1e-5f;
constexpr float kExtentTolerance = 1e-6f;
// Points and states farther than this from the origin are not tiled.
constexpr float kMaximumReach = 1000000.0f;

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float DistanceSquared(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool Usable(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaximumReach;
}

bool Usable(const Vector2f& p)
{
    return Usable(p.x) && Usable(p.y);
}

// The threshold is not a coordinate, so it only has to be finite; the other values are also held
// to the reach.
bool UsableProperty(const ColliderSpriteTiling& t)
{
    return Usable(t.border.x) && Usable(t.border.y) && Usable(t.border.z) && Usable(t.border.w) &&
           Usable(t.pivot) && Usable(t.oldSize) && Usable(t.newSize) &&
           std::isfinite(t.adaptiveTilingThreshold);
}

// The sprite's nine-slice lines and outer edges in collider space.
struct SpriteGrid
{
    float x0, y0;     // left and bottom outer edges
    float right, top; // right and top outer edges
    float X1, X2, Y1, Y2;
};

// The pivot is a fraction of the sprite's size and lands on the origin; the border holds left,
// bottom, right, top in x, y, z, w. With size 4, pivot 0.5 and borders of 1, x0 = -2, X1 = -1, X2
// = 1 and right = 2.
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

// Regions are numbered row * 3 + column from the bottom left, so 0 is the bottom left corner, 4
// the centre and 8 the top right. PlaceSlice relies on the same numbering in sliceId.
Vector2f RegionOrigin(const SpriteGrid& g, int region)
{
    const int row = region / 3, column = region % 3;
    return Vector2f(column == 0 ? g.x0 : (column == 1 ? g.X1 : g.X2),
                    row == 0 ? g.y0 : (row == 1 ? g.Y1 : g.Y2));
}

// Outer regions are limited on their inner side alone, so an outline that overhangs the sprite
// keeps its overhang in the border pieces.
Vector2f ClampIntoRegion(const SpriteGrid& g, int region, Vector2f p)
{
    const int row = region / 3, column = region % 3;
    if (column == 0)
        p.x = std::min(p.x, g.X1);
    else if (column == 1)
        p.x = std::min(std::max(p.x, g.X1), g.X2);
    else
        p.x = std::max(p.x, g.X2);
    if (row == 0)
        p.y = std::min(p.y, g.Y1);
    else if (row == 1)
        p.y = std::min(std::max(p.y, g.Y1), g.Y2);
    else
        p.y = std::max(p.y, g.Y2);
    return p;
}

// The upper line is tested first, so a point on a line belongs to the row above it, and with Y1
// equal to Y2 no point falls into the empty middle row.
int SplitRow(const SpriteGrid& g, float y)
{
    return y >= g.Y2 ? 2 : (y >= g.Y1 ? 1 : 0);
}

int SplitColumn(const SpriteGrid& g, float x)
{
    return x >= g.X2 ? 2 : (x >= g.X1 ? 1 : 0);
}

// The edge a -> b against the unbounded line through c and d (a unit direction when the two
// coincide).
bool IntersectLine(const Vector2f& a, const Vector2f& b, const Vector2f& c, Vector2f d, Vector2f& out,
                   const Vector2f& direction)
{
    // A middle row or column without extent makes c and d the same point; the given direction then
    // still defines the line.
    if (DistanceSquared(c, d) <= kExtentTolerance * kExtentTolerance)
        d = c + direction;
    const Vector2f r = b - a, s = d - c;
    const float denominator = Cross(r, s);
    if (std::fabs(denominator) <= kLineDenominator)
        return false;
    // For a = (0, 0), b = (4, 0) and the line through (1, 0) and (1, 2), the denominator is 8 and
    // the numerator 2, so t = 0.25 and the crossing is (1, 0).
    const float t = Cross(c - a, s) / denominator;
    // Written as a negated range so that a NaN is refused as well.
    if (!(t >= -kLineSlack && t <= 1.0f + kLineSlack))
        return false;
    out = a + r * t;
    return true;
}

// The first point is compared too because a piece is a closed ring: a last point equal to the
// first would add an edge of no length.
void AppendPiecePoint(Polygon2DPath& piece, const Vector2f& p)
{
    if (!piece.empty() && (DistanceSquared(piece.back(), p) <= kAppendSkipSquared ||
                           DistanceSquared(piece.front(), p) <= kAppendSkipSquared))
        return;
    piece.push_back(p);
}

// Splits every source path into pieces per nine-slice region, points relative to the region origin.
void SplitIntoRegions(const ColliderTilingPaths& source, const SpriteGrid& g,
                      ColliderTilingPaths (&pieces)[kNineSliceCount])
{
    const size_t pathCount = source.size();
    // Each region gets a slot per source path, so index k means the same path in all nine lists
    // and pieces of different paths are not mixed.
    for (ColliderTilingPaths& list : pieces)
        list.resize(pathCount);
    for (size_t k = 0; k < pathCount; ++k)
    {
        const Polygon2DPath& path = source[k];
        // A point that is not finite or lies beyond reach ends the path.
        size_t count = 0;
        while (count < path.size() && Usable(path[count]))
            ++count;
        for (size_t i = 0; i < count; ++i)
        {
            // The walk starts with the closing edge, from the last point to the first. An edge
            // adds its start point a and its crossings; b is added as the start of the next edge.
            const Vector2f a = path[(i + count - 1) % count], b = path[i];
            const int rowA = SplitRow(g, a.y), columnA = SplitColumn(g, a.x);
            const int rowB = SplitRow(g, b.y), columnB = SplitColumn(g, b.x);
            const int regionA = rowA * 3 + columnA, regionB = rowB * 3 + columnB;
            AppendPiecePoint(pieces[regionA][k], a - RegionOrigin(g, regionA));
            if (regionA == regionB)
                continue;
            // Four places are enough: an edge is tested against four lines, and each test adds at
            // most one point to a region. The centre is in all four region sets and can reach that
            // number.
            Vector2f collected[kNineSliceCount][4];
            int collectedCount[kNineSliceCount] = {};
            const auto collect = [&](const Vector2f& q, const int(&regions)[6])
            {
                // The crossing goes to all six regions beside the line, clamped into each, so that
                // a region the outline surrounds without entering still gets its corners. For an
                // outline around the whole sprite, the crossings of Y1 on the left and right give
                // the centre (X1, Y1) and (X2, Y1), and those of Y2 its two upper corners.
                for (int region : regions)
                    collected[region][collectedCount[region]++] = ClampIntoRegion(g, region, q);
            };
            // The range of rows tells which lines the edge passes: from row 0 to row 2 it crosses
            // both Y1 and Y2, from row 1 to row 2 only Y2. Columns work the same way.
            const int rowLow = std::min(rowA, rowB), rowHigh = std::max(rowA, rowB);
            const int columnLow = std::min(columnA, columnB), columnHigh = std::max(columnA, columnB);
            const Vector2f alongX(1.0f, 0.0f), alongY(0.0f, 1.0f);
            static const int kRows01[6] = {0, 1, 2, 3, 4, 5};
            static const int kRows12[6] = {3, 4, 5, 6, 7, 8};
            static const int kColumns01[6] = {0, 1, 3, 4, 6, 7};
            static const int kColumns12[6] = {1, 2, 4, 5, 7, 8};
            Vector2f q;
            if (rowLow == 0 && rowHigh >= 1 &&
                IntersectLine(a, b, Vector2f(g.X1, g.Y1), Vector2f(g.X2, g.Y1), q, alongX))
                collect(q, kRows01);
            if (rowLow <= 1 && rowHigh == 2 &&
                IntersectLine(a, b, Vector2f(g.X1, g.Y2), Vector2f(g.X2, g.Y2), q, alongX))
                collect(q, kRows12);
            if (columnLow == 0 && columnHigh >= 1 &&
                IntersectLine(a, b, Vector2f(g.X1, g.Y1), Vector2f(g.X1, g.Y2), q, alongY))
                collect(q, kColumns01);
            if (columnLow <= 1 && columnHigh == 2 &&
                IntersectLine(a, b, Vector2f(g.X2, g.Y1), Vector2f(g.X2, g.Y2), q, alongY))
                collect(q, kColumns12);
            for (int region = 0; region < kNineSliceCount; ++region)
            {
                Vector2f* points = collected[region];
                // The crossings were found line by line, not in the order the edge meets them.
                // Sorting by distance from a restores that order, without which the piece could
                // cross itself.
                std::sort(points, points + collectedCount[region],
                          [&](const Vector2f& l, const Vector2f& r)
                          { return DistanceSquared(l, a) < DistanceSquared(r, a); });
                const Vector2f origin = RegionOrigin(g, region);
                for (int n = 0; n < collectedCount[region]; ++n)
                    AppendPiecePoint(pieces[region][k], points[n] - origin);
            }
        }
    }
    for (ColliderTilingPaths& list : pieces)
    {
        bool any = false;
        // When no path leaves two points in a region, its list is emptied so that
        // PlaceSliceIteration skips the slice. Otherwise shorter pieces stay in the list and are
        // left to the minimumPoints test.
        for (const Polygon2DPath& piece : list)
            any = any || piece.size() >= 2;
        if (!any)
            list.clear();
    }
}

// Tile counts and tile size of one slice, as the renderer's mesh lays it out.
struct TileLayout
{
    double countX = 1.0, countY = 1.0; // fractional in continuous tiling
    Vector2f tileSize;
    bool continuous = false;
    // A count of 2.5 gives three columns, the last one half as wide. The conversion to int needs a
    // count that RefuseOversized has let through.
    int columns() const { return int(std::max(std::ceil(countX), 1.0)); }
    int rows() const { return int(std::max(std::ceil(countY), 1.0)); }
};

TileLayout LayoutOf(const NineSliceRect& r, const ColliderSpriteTiling& t)
{
    TileLayout layout;
    layout.tileSize = r.destinationSize;
    // Outside tiled mode the slice is one tile of the full destination size, so its pieces are
    // stretched, not repeated.
    if (t.drawMode != int32_t(SpriteDrawMode::kTiled))
        return layout;
    const bool adaptive = t.adaptiveTiling;
    layout.continuous = !adaptive;
    layout.countX = SpriteTileCount(r.destinationSize.x, r.sourceSize.x, adaptive, t.adaptiveTilingThreshold);
    layout.countY = SpriteTileCount(r.destinationSize.y, r.sourceSize.y, adaptive, t.adaptiveTilingThreshold);
    // Adaptive tiles are resized to fill the slice: a length of 10 with a count of 4 gives tiles
    // of 2.5. Continuous tiles keep the source size, and a fractional count leaves the last one
    // cut.
    if (adaptive)
        layout.tileSize =
            Vector2f(float(r.destinationSize.x / layout.countX), float(r.destinationSize.y / layout.countY));
    else
        layout.tileSize = r.sourceSize;
    return layout;
}

// Stays in double, so a huge count can be compared with the limit before columns() and rows() turn
// it into an int.
double TileCountOf(const TileLayout& layout)
{
    return std::max(std::ceil(layout.countX), 1.0) * std::max(std::ceil(layout.countY), 1.0);
}

// Keeps a point only when no earlier point of the piece lies within the tolerance.
class WeldedPiece
{
public:
    // The piece is held by reference and must be filled through Add alone: the cell index is built
    // at the moment the size reaches 32, so points added another way would be missed.
    WeldedPiece(Polygon2DPath& piece, float tolerance) : m_Piece(piece), m_Tolerance(tolerance) {}

    void Add(const Vector2f& p)
    {
        const float squared = m_Tolerance * m_Tolerance;
        // Short pieces are compared point by point. A zero tolerance stays on this path at any
        // length, since the cells would be divided by it, and then drops exact duplicates only.
        if (m_Tolerance <= 0.0f || m_Piece.size() < kLinearLimit)
        {
            for (const Vector2f& q : m_Piece)
                if (DistanceSquared(p, q) <= squared)
                    return;
            m_Piece.push_back(p);
            // From here on lookups use the cells, so the points kept so far have to be entered
            // first.
            if (m_Tolerance > 0.0f && m_Piece.size() == kLinearLimit)
                for (size_t i = 0; i < m_Piece.size(); ++i)
                    m_Cells[KeyOf(m_Piece[i])].push_back(i);
            return;
        }
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        // Cells are as wide as the tolerance, so a point close enough lies in this cell or one
        // next to it: with 0.1, the points 0.19 and 0.21 fall into cells 1 and 2.
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
            {
                const auto found = m_Cells.find(Key(cx + dx, cy + dy));
                if (found == m_Cells.end())
                    continue;
                for (size_t index : found->second)
                    if (DistanceSquared(p, m_Piece[index]) <= squared)
                        return;
            }
        m_Cells[Key(cx, cy)].push_back(m_Piece.size());
        m_Piece.push_back(p);
    }

private:
    static constexpr size_t kLinearLimit = 32;
    int64_t Cell(float v) const { return int64_t(std::floor(double(v) / double(m_Tolerance))); }
    // Two cells that share a key merely put more candidates in one list, because Add measures the
    // distance to each of them.
    static uint64_t Key(int64_t x, int64_t y) { return (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ uint64_t(y); }
    uint64_t KeyOf(const Vector2f& p) const { return Key(Cell(p.x), Cell(p.y)); }

    Polygon2DPath& m_Piece;
    float m_Tolerance;
    std::unordered_map<uint64_t, std::vector<size_t>> m_Cells;
};

// One axis of a point in a whole tile: scaled about the slice's centre, an overhang beyond an outer
// side of the sprite kept at its length.
float PlaceWhole(float p, float sourceLength, float scale, bool outerLow, bool outerHigh)
{
    // The result is relative to the tile's centre, which the caller adds. With length 2 and scale
    // 3, a point at 1.5 gives 1.5, while one at 2.5 beyond an outer side gives 0.5 + 3 = 3.5
    // instead of the stretched 4.5.
    const float half = 0.5f * sourceLength;
    if ((p < 0.0f && outerLow) || (p > sourceLength && outerHigh))
        return std::copysign(std::fabs(p - half) - half + half * scale, p);
    return (p - half) * scale;
}

// Keeps the part of the piece on the low side of the cut along one axis (the piece's closing edge
// included), crossing points where an edge passes the cut.
void ClipBelow(std::vector<Vector2f>& points, int axis, float cut)
{
    if (points.empty())
        return;
    std::vector<Vector2f> out;
    out.reserve(points.size() + 2);
    const auto value = [axis](const Vector2f& p) { return axis == 0 ? p.x : p.y; };
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector2f s = points[(i + points.size() - 1) % points.size()], e = points[i];
        const bool sInside = value(s) <= cut, eInside = value(e) <= cut;
        // The ends lie on different sides of the cut, so their values differ and the division is
        // defined. From 1 to 3 with the cut at 2.5, t is 0.75. The coordinate is then set to the
        // cut itself to remove rounding.
        if (sInside != eInside)
        {
            const float t = (cut - value(s)) / (value(e) - value(s));
            Vector2f q = s + (e - s) * t;
            (axis == 0 ? q.x : q.y) = cut;
            out.push_back(q);
        }
        if (eInside)
            out.push_back(e);
    }
    points.swap(out);
}

// One axis of a point in a partial tile whose far side is the sprite's outer side: an overhang beyond
// the sprite's edge stays attached at the cut, a point between the cut and the edge moves to the cut.
float CutOuterFar(float p, float sourceLength, float cut)
{
    // With length 2 and a cut at 1.5, a point at 2.3 moves to 1.8, one at 1.8 to 1.5, and one at 1
    // stays.
    if (p > sourceLength)
        return cut + (p - sourceLength);
    return std::min(p, cut);
}

// Places every piece of the record's slice in each of its tiles; `emit` receives (tile index, piece
// index, placed piece) for each piece of at least minimumPoints points, tiles row by row from the
// bottom, each row from the left.
// A box corner (holdAtCut) is held at a partial tile's inner cut instead of being cut off, so the
// tile's rectangle ends at the cut.
template <class Emit>
void PlaceSlice(const NineSliceRect& record, const TileLayout& layout, const ColliderTilingPaths& pieces,
                float tolerance, int32_t minimumPoints, bool holdAtCut, Emit&& emit)
{
    const int column = record.sliceId % 3, row = record.sliceId / 3;
    const bool outerLeft = column == 0, outerRight = column == 2;
    const bool outerBottom = row == 0, outerTop = row == 2;
    const float w = record.sourceSize.x, h = record.sourceSize.y;
    const float tw = layout.tileSize.x, th = layout.tileSize.y;
    const Vector2f scale(tw / w, th / h);
    const int rows = layout.rows(), columns = layout.columns();
    std::vector<Vector2f> cut;
    for (int j = 0; j < rows; ++j)
    {
        // The count left from this row upward decides the height: for 2.5 rows it is 2.5, 1.5 and
        // 0.5, so the first two tiles are whole and the third is half high. Adaptive and stretched
        // layouts have no partial tiles.
        const double restY = layout.countY - double(j);
        const float fy = layout.continuous && restY <= 1.0 ? float(restY) : 1.0f;
        for (int c = 0; c < columns; ++c)
        {
            const double restX = layout.countX - double(c);
            const float fx = layout.continuous && restX <= 1.0 ? float(restX) : 1.0f;
            const bool partial = fx < 1.0f || fy < 1.0f;
            const Vector2f corner(record.destinationPosition.x + float(c) * tw,
                                  record.destinationPosition.y + float(j) * th);
            for (size_t k = 0; k < pieces.size(); ++k)
            {
                const Polygon2DPath& piece = pieces[k];
                if (piece.empty())
                    continue;
                Polygon2DPath placed;
                WeldedPiece welded(placed, tolerance);
                if (!partial)
                {
                    // PlaceWhole measures from the centre, so the centre of this tile is added
                    // back.
                    const Vector2f centre(corner.x + 0.5f * tw, corner.y + 0.5f * th);
                    for (const Vector2f& p : piece)
                        welded.Add(Vector2f(centre.x + PlaceWhole(p.x, w, scale.x, outerLeft, outerRight),
                                            centre.y + PlaceWhole(p.y, h, scale.y, outerBottom, outerTop)));
                }
                else
                {
                    // Partial tiles occur in continuous tiling alone, where the tile size equals
                    // the source size; the cuts can therefore be applied to source coordinates
                    // without scaling.
                    const float cx = fx * tw, cy = fy * th;
                    // Works on a copy because the same piece is placed again in the other tiles.
                    cut.assign(piece.begin(), piece.end());
                    // On the sprite's outer side the outline follows the cut edge inward, overhang
                    // included. On an inner side the part beyond the cut is removed, or held at
                    // the cut for a box corner, which as a single point would otherwise vanish.
                    if (outerRight)
                        for (Vector2f& p : cut)
                            p.x = CutOuterFar(p.x, w, cx);
                    else if (holdAtCut)
                        for (Vector2f& p : cut)
                            p.x = std::min(p.x, cx);
                    else
                        ClipBelow(cut, 0, cx);
                    if (outerTop)
                        for (Vector2f& p : cut)
                            p.y = CutOuterFar(p.y, h, cy);
                    else if (holdAtCut)
                        for (Vector2f& p : cut)
                            p.y = std::min(p.y, cy);
                    else
                        ClipBelow(cut, 1, cy);
                    for (Vector2f p : cut)
                    {
                        // Overhang on the low side is kept only where the slice touches the
                        // sprite's outer edge; elsewhere it would reach into the neighbouring
                        // slice.
                        if (!outerLeft)
                            p.x = std::max(p.x, 0.0f);
                        if (!outerBottom)
                            p.y = std::max(p.y, 0.0f);
                        welded.Add(corner + p);
                    }
                }
                // A negative minimum is raised to 0 first, as it would turn into a huge unsigned
                // number. A minimum of 0 can emit empty pieces, which CompleteTiledShapes skips.
                if (placed.size() >= size_t(std::max(minimumPoints, 0)))
                    emit(j * columns + c, k, std::move(placed));
            }
        }
    }
}

// Iterations may run at the same time without a lock because each writes to the output list of its
// own slice; this needs records with distinct slice ids.
void PlaceSliceIteration(void* userData, unsigned index)
{
    SpriteTilingShapeJobData& data = *static_cast<SpriteTilingShapeJobData*>(userData);
    const NineSliceRect& record = data.slices[index];
    const ColliderTilingPaths& pieces = data.sourcePieces[record.sliceId];
    if (pieces.empty())
        return;
    ColliderTilingPaths& out = data.outputPieces[record.sliceId];
    PlaceSlice(record, LayoutOf(record, data.property), pieces, data.tolerance, data.minimumPoints, false,
               [&](int, size_t, Polygon2DPath&& placed) { out.push_back(std::move(placed)); });
}

void FreeJobData(SpriteTilingShapeJobData* data)
{
    DeleteWithLabel(data, kMemTempJobAlloc);
}

// Joins the lists in the order of the slice records, so the result does not depend on which
// iteration ended first. The pieces are added to what the destination already holds, and the block
// is gone afterwards.
void CompleteTiledShapes(void* userData)
{
    SpriteTilingShapeJobData* data = static_cast<SpriteTilingShapeJobData*>(userData);
    for (int r = 0; r < data->sliceCount; ++r)
        for (Polygon2DPath& piece : data->outputPieces[data->slices[r].sliceId])
            if (!piece.empty())
                data->output->push_back(std::move(piece));
    FreeJobData(data);
}

// The block belongs to the caller until it is handed to a job. It keeps a pointer to the
// destination, not a copy, while the property is copied.
SpriteTilingShapeJobData* NewJobData(const ColliderSpriteTiling& property, float tolerance,
                                     int32_t minimumPoints, ColliderTilingPaths& destination)
{
    SpriteTilingShapeJobData* data = NEW_WITH_LABEL(SpriteTilingShapeJobData, kMemTempJobAlloc)();
    // The resized sprite is laid out around the same pivot as the old one, so its lower left
    // corner is the pivot fraction of the new size away from the origin.
    const Vector2f origin(-property.pivot.x * property.newSize.x, -property.pivot.y * property.newSize.y);
    BuildNineSliceGrid(property.border, origin, property.newSize, property.oldSize, data->slices,
                       data->sliceCount);
    data->property = property;
    data->output = &destination;
    data->tolerance = tolerance;
    data->minimumPoints = minimumPoints;
    return data;
}

bool RefuseOversized(double points)
{
    // True means refused and logged. The test is for an acceptable count, so a NaN is refused too.
    if (points <= kColliderTilingMaxPoints)
        return false;
    ErrorStringMsg(
        "The collider's tiled shape needs %.0f points, more than the limit of %.0f; no tiled shape "
        "is made.",
        points, kColliderTilingMaxPoints);
    return true;
}

// ---- the box ----

// Row (or column) of a box corner; a row or column of no extent is never chosen.
int Band(float v, float low, float high, float nearEdge, float farEdge)
{
    // Without borders low equals nearEdge and high equals farEdge, so the first test fails for any
    // v and the corner ends in the middle band, even when it lies outside the sprite.
    if (v >= high && std::fabs(high - farEdge) > kExtentTolerance)
        return 2;
    if (v >= low && std::fabs(low - farEdge) > kExtentTolerance)
        return 1;
    if (low < nearEdge)
        return 1;
    if (std::fabs(low - nearEdge) > kExtentTolerance)
        return 0;
    return 1;
}

const NineSliceRect* RecordOf(const SpriteTilingShapeJobData& data, int id)
{
    for (int i = 0; i < data.sliceCount; ++i)
        if (data.slices[i].sliceId == id)
            return &data.slices[i];
    return nullptr;
}

// The first record of a replacement slice for an edge or centre region without one.
const NineSliceRect* ReplacementOf(const SpriteTilingShapeJobData& data, int region)
{
    // Edges fall back on the two corners beside them, the centre on the four edges; -1 fills
    // unused places. The order of the records decides between candidates, not the order of the
    // ids.
    static const int kOne[] = {0, 2, -1, -1};
    static const int kThree[] = {0, 6, -1, -1};
    static const int kFour[] = {1, 3, 5, 7};
    static const int kFive[] = {2, 8, -1, -1};
    static const int kSeven[] = {6, 8, -1, -1};
    const int* ids = region == 1   ? kOne
                     : region == 3 ? kThree
                     : region == 4 ? kFour
                     : region == 5 ? kFive
                     : region == 7 ? kSeven
                                   : nullptr;
    if (ids == nullptr)
        return nullptr;
    for (int i = 0; i < data.sliceCount; ++i)
        for (int k = 0; k < 4; ++k)
            if (ids[k] >= 0 && data.slices[i].sliceId == ids[k])
                return &data.slices[i];
    return nullptr;
}

// The region and the record must belong together, as PlaceCorner subtracts the region's origin
// before placing in the record. The record points into the job's block and is valid as long as
// that lives.
struct BoxCorner
{
    Vector2f p;
    int region = -1;
    const NineSliceRect* record = nullptr;
};

// The copies of one corner per tile of its record, by tile index (row * columns + column); a copy a
// partial tile cuts off is missing.
struct CornerCopies
{
    std::vector<Vector2f> points;
    std::vector<bool> present;
    int columns = 1, rows = 1;
    bool Any() const { return std::find(present.begin(), present.end(), true) != present.end(); }
};

CornerCopies PlaceCorner(const SpriteTilingShapeJobData& data, const SpriteGrid& g, const BoxCorner& corner,
                         const TileLayout& layout)
{
    CornerCopies copies;
    copies.columns = layout.columns();
    copies.rows = layout.rows();
    copies.points.resize(size_t(copies.columns) * size_t(copies.rows));
    copies.present.assign(copies.points.size(), false);
    ColliderTilingPaths pieces(1);
    pieces[0].push_back(corner.p - RegionOrigin(g, corner.region));
    // The corner travels as a piece of one point. The minimum of 1 guarantees that placed[0]
    // exists, and tiles that emit nothing stay marked as absent.
    PlaceSlice(*corner.record, layout, pieces, data.tolerance, 1, true,
               [&](int tile, size_t, Polygon2DPath&& placed)
               {
                   copies.points[size_t(tile)] = placed[0];
                   copies.present[size_t(tile)] = true;
               });
    return copies;
}

void WriteBoxPath(ColliderTilingPaths& out, float x1, float y1, float x2, float y2)
{
    Polygon2DPath path;
    // For x1 < x2 and y1 < y2 the corners run clockwise from the lower left; the four points per
    // box are the 4.0 in TileBox's size checks.
    path.push_back(Vector2f(x1, y1));
    path.push_back(Vector2f(x1, y2));
    path.push_back(Vector2f(x2, y2));
    path.push_back(Vector2f(x2, y1));
    out.push_back(std::move(path));
}

float MiddleFraction(float v, float low, float high, bool fromLow)
{
    // Zero also stands for a point outside the middle band or a band without extent. Between -1
    // and 1, the point 0.5 gives 0.75 from the low line and 0.25 from the high one.
    if (!(std::fabs(high - low) > kExtentTolerance) || v < low || v > high)
        return 0.0f;
    return fromLow ? (v - low) / (high - low) : (high - v) / (high - low);
}

// Finds the slice of the lower corner a and the upper corner b, places a copy of each in the tiles
// of its slice, then pairs the copies into rectangles. An early return leaves the output as it
// was.
void TileBox(SpriteTilingShapeJobData& data)
{
    const ColliderSpriteTiling& t = data.property;
    const SpriteGrid g = GridOf(t);
    // ScheduleTiledColliderBox stores the two corners as the first two points of this piece; for a
    // box the other regions stay empty.
    const Vector2f a = data.sourcePieces[0][0][0], b = data.sourcePieces[0][0][1];
    const float ua = MiddleFraction(a.x, g.X1, g.X2, true), ub = MiddleFraction(b.x, g.X1, g.X2, false);
    const float va = MiddleFraction(a.y, g.Y1, g.Y2, true), vb = MiddleFraction(b.y, g.Y1, g.Y2, false);

    BoxCorner corners[2] = {{a}, {b}};
    for (BoxCorner& c : corners)
    {
        c.region = Band(c.p.y, g.Y1, g.Y2, g.y0, g.top) * 3 + Band(c.p.x, g.X1, g.X2, g.x0, g.right);
        c.record = RecordOf(data, c.region);
    }
    for (BoxCorner& c : corners)
        if (c.record == nullptr)
            if ((c.record = ReplacementOf(data, c.region)) != nullptr)
                c.region = c.record->sliceId;
    if (corners[0].record == nullptr && corners[1].record == nullptr)
        return;
    for (int i = 0; i < 2; ++i)
        if (corners[i].record == nullptr)
        {
            // A corner with no slice of its own borrows the other corner's; at least one has a
            // record here.
            corners[i].record = corners[1 - i].record;
            corners[i].region = corners[1 - i].region;
        }
    // A corner that took a replacement slice's record is placed relative to that slice.
    const auto middleRow = [](int region) { return region >= 3 && region <= 5; };
    const auto middleColumn = [](int region) { return region % 3 == 1; };
    // A corner can be put in the middle row although it lies outside it, when the border row has
    // no extent. If both lie beyond the same side, the box does not touch the row and gives no
    // shape.
    if (middleRow(corners[0].region) && middleRow(corners[1].region) &&
        ((a.y < g.Y1 && b.y < g.Y1) || (a.y > g.Y2 && b.y > g.Y2)))
        return;
    if (middleColumn(corners[0].region) && middleColumn(corners[1].region) &&
        ((a.x < g.X1 && b.x < g.X1) || (a.x > g.X2 && b.x > g.X2)))
        return;

    TileLayout layouts[2];
    for (int i = 0; i < 2; ++i)
    {
        BoxCorner& c = corners[i];
        if (middleRow(c.region))
            c.p.y = std::min(std::max(c.p.y, g.Y1), g.Y2);
        if (middleColumn(c.region))
            c.p.x = std::min(std::max(c.p.x, g.X1), g.X2);
        layouts[i] = LayoutOf(*c.record, t);
    }
    const bool sliced = t.drawMode != int32_t(SpriteDrawMode::kTiled);
    // A fraction of 0 means the corner is not inside the middle band on that axis. A box around
    // the whole sprite has 0 four times, so neither corner repeats and one rectangle results.
    const bool singleA = sliced || (ua <= 0.0f && va <= 0.0f);
    const bool singleB = sliced || (ub <= 0.0f && vb <= 0.0f);
    // Has to come before PlaceCorner, which allocates a point for each tile.
    if (RefuseOversized(4.0 * std::max(TileCountOf(layouts[0]), TileCountOf(layouts[1]))))
        return;
    const CornerCopies copiesA = PlaceCorner(data, g, corners[0], layouts[0]);
    const CornerCopies copiesB = PlaceCorner(data, g, corners[1], layouts[1]);
    if (!copiesA.Any() || !copiesB.Any())
        return;

    ColliderTilingPaths& out = *data.output;
    if (sliced || (singleA && singleB))
    {
        // One rectangle spans from the lowest copy of a to the highest copy of b. Both searches
        // succeed because Any() held; for copies present, present, absent the last index is 3 - 1
        // - 1 = 1.
        const size_t first =
            size_t(std::find(copiesA.present.begin(), copiesA.present.end(), true) - copiesA.present.begin());
        const size_t last = size_t(copiesB.present.rend() -
                                   std::find(copiesB.present.rbegin(), copiesB.present.rend(), true)) -
                            1;
        const Vector2f A0 = copiesA.points[first], B0 = copiesB.points[last];
        out.clear();
        WriteBoxPath(out, A0.x, A0.y, B0.x, B0.y);
        return;
    }

    // Whole tile counts; a single-copy corner counts one tile.
    const int naX = singleA ? 1 : copiesA.columns, naY = singleA ? 1 : copiesA.rows;
    const int nbX = singleB ? 1 : copiesB.columns, nbY = singleB ? 1 : copiesB.rows;
    const int nx = std::max(naX, nbX), ny = std::max(naY, nbY);
    // The combined grid can be far larger than either corner's own: 1000 by 1 and 1 by 1000 tiles
    // give a million rectangles.
    if (RefuseOversized(4.0 * double(nx) * double(ny)))
        return;
    const NineSliceRect& recordA = *corners[0].record;
    const NineSliceRect& recordB = *corners[1].record;
    const Vector2f Pa = recordA.destinationPosition, Ta = layouts[0].tileSize;
    const Vector2f Pb = recordB.destinationPosition, Tb = layouts[1].tileSize;
    // The copy of a corner at a tile of its grid; a single-copy corner has its first (a) or last (b).
    const auto copyOf =
        [](const CornerCopies& copies, bool single, bool firstOfSingle, int tile, Vector2f& out)
    {
        // A corner that does not repeat ignores the tile and gives its outermost copy, the first
        // for a and the last for b.
        if (single)
        {
            for (size_t n = 0; n < copies.present.size(); ++n)
            {
                const size_t at = firstOfSingle ? n : copies.present.size() - 1 - n;
                if (copies.present[at])
                {
                    out = copies.points[at];
                    return true;
                }
            }
            return false;
        }
        if (tile < 0 || size_t(tile) >= copies.present.size() || !copies.present[size_t(tile)])
            return false;
        out = copies.points[size_t(tile)];
        return true;
    };
    out.clear();
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
        {
            // Tiles beyond a's grid use its last column or row: with 3 columns and 1 row, i = 4
            // and j = 2 give tile 2.
            const int ka = std::min(j, naY - 1) * naX + std::min(i, naX - 1);
            Vector2f lower;
            // A copy a partial tile cut off gives way to the tile's own corner in a's slice.
            if (!copyOf(copiesA, singleA, true, ka, lower))
                lower = Vector2f(Pa.x + float(std::min(i, naX - 1)) * Ta.x,
                                 Pa.y + float(std::min(j, naY - 1)) * Ta.y);
            // Past a's last column the rectangle starts at the left edge of b's tile instead, so a
            // single a corner shapes just the first column.
            const float x1 = i < naX ? lower.x : Pb.x + float(i) * Tb.x;
            const float y1 = j < naY ? lower.y : Pb.y + float(j) * Tb.y;
            const int kb = std::min(j, nbY - 1) * nbX + std::min(i, nbX - 1);
            Vector2f upper;
            // A copy a partial tile cut off gives way to the tile's far corner, held within the
            // drawn extent of a's slice (a cut tile ends at the cut, not a whole tile further).
            if (!copyOf(copiesB, singleB, false, kb, upper))
                upper = Vector2f(std::min(Pa.x + float(i + 1) * Ta.x, Pa.x + recordA.destinationSize.x),
                                 std::min(Pa.y + float(j + 1) * Ta.y, Pa.y + recordA.destinationSize.y));
            float x2 = upper.x, y2 = upper.y;
            // When b is not in the middle band, the box runs on through the tiles: those before
            // the last end at their own far edge and meet the next one. With tiles of 2 from 0 and
            // three columns, they end at 2 and 4, and the last at b's copy.
            if (ub <= 0.0f && i < naX - 1)
                x2 = Pa.x + float(i + 1) * Ta.x;
            if (vb <= 0.0f && j < naY - 1)
                y2 = Pa.y + float(j + 1) * Ta.y;
            WriteBoxPath(out, x1, y1, x2, y2);
        }
}

void TiledBoxJob(void* userData)
{
    SpriteTilingShapeJobData* data = static_cast<SpriteTilingShapeJobData*>(userData);
    // TileBox returns early in several places and does not own the block, so it is freed here
    // after each outcome.
    TileBox(*data);
    FreeJobData(data);
}
} // namespace

void WeldTiledCoordinates(ColliderTilingPaths& paths, float distance)
{
    // The axes are welded apart from each other, so tile edges that differ by rounding become
    // equal even when their points are not neighbours.
    for (int axis = 0; axis < 2; ++axis)
    {
        std::vector<float> values;
        for (const Polygon2DPath& path : paths)
            for (const Vector2f& p : path)
                values.push_back(axis == 0 ? p.x : p.y);
        if (values.empty())
            return;
        std::sort(values.begin(), values.end());
        // Runs of values within the distance of the run's first value take that first value.
        std::vector<float> firsts;
        // Measured from the run's first value, not the previous one, so a chain cannot drift: with
        // distance 0.1, the values 0, 0.08 and 0.16 become 0, 0 and 0.16.
        for (float v : values)
            if (firsts.empty() || v - firsts.back() > distance)
                firsts.push_back(v);
        for (Polygon2DPath& path : paths)
            for (Vector2f& p : path)
            {
                float& v = axis == 0 ? p.x : p.y;
                // Takes the largest first value not above v. There is one, because the smallest
                // value of the axis starts the first run.
                v = *(std::upper_bound(firsts.begin(), firsts.end(), v) - 1);
            }
    }
}

bool SpriteTilingPropertyEquals(const ColliderSpriteTiling& a, const ColliderSpriteTiling& b)
{
    return TilingStatesEqual(a, b);
}

void ScheduleTiledColliderShapes(JobFence& fence, const ColliderSpriteTiling& property, float tolerance,
                                 int32_t minimumPoints, const ColliderTilingPaths& source,
                                 ColliderTilingPaths& destination)
{
    // Nothing is scheduled and the destination keeps its contents, so a caller cannot tell a
    // refusal from the fence.
    if (!UsableProperty(property) || !std::isfinite(tolerance))
        return;
    SpriteTilingShapeJobData* data = NewJobData(property, tolerance, minimumPoints, destination);
    // The split happens before the job starts, so the source paths need to live only for this
    // call.
    SplitIntoRegions(source, GridOf(property), data->sourcePieces);
    // Every placed point, counted before anything is placed.
    double points = 0.0;
    for (int r = 0; r < data->sliceCount; ++r)
    {
        double perTile = 0.0;
        for (const Polygon2DPath& piece : data->sourcePieces[data->slices[r].sliceId])
            perTile += double(piece.size());
        if (perTile > 0.0)
            points += perTile * TileCountOf(LayoutOf(data->slices[r], property));
    }
    if (RefuseOversized(points))
    {
        FreeJobData(data);
        return;
    }
    data->box = 0;
    // The same steps run in place and the fence stays untouched. With no slices the completion
    // still has to run, because it frees the block.
    if (GetJobQueue() == nullptr || data->sliceCount == 0)
    {
        for (int r = 0; r < data->sliceCount; ++r)
            PlaceSliceIteration(data, unsigned(r));
        CompleteTiledShapes(data);
        return;
    }
    // From here the block belongs to the job and may already be freed, so it must not be read
    // again.
    ScheduleJobForEach(fence, PlaceSliceIteration, data, unsigned(data->sliceCount), CompleteTiledShapes);
}

void ScheduleTiledColliderBox(JobFence& fence, const ColliderSpriteTiling& property, float tolerance,
                              const Vector2f& a, const Vector2f& b, ColliderTilingPaths& destination)
{
    // The corners are checked here because TileBox uses them as they are, whereas SplitIntoRegions
    // filters path points itself.
    if (!UsableProperty(property) || !std::isfinite(tolerance) || !Usable(a) || !Usable(b))
        return;
    SpriteTilingShapeJobData* data = NewJobData(property, tolerance, 1, destination);
    data->box = 1;
    data->sourcePieces[0].resize(1);
    data->sourcePieces[0][0].push_back(a);
    data->sourcePieces[0][0].push_back(b);
    if (GetJobQueue() == nullptr)
        TiledBoxJob(data);
    else
        ScheduleJobWithFence(fence, TiledBoxJob, data);
}
