/*
 * Reduces a traced contour by one of two routes, both reading tracedPoints and leaving the result
 * in points. Decimation prices the removal of corners, takes out the cheapest one whose new edges
 * do not cross the outline, and reprices the indices queued in dirtyIndices before the next round;
 * outer contours are then cut back to their stored bounds. The split route keeps two far-apart
 * points and adds one point per span taken from a heap until its budget is spent. Normals and
 * corner signs depend on the direction of the walk, so the point order carries meaning.
 */
#include "Runtime/Geometry/OutlineSimplification.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Maps a ring index into [0, count). The C++ remainder takes the sign of the dividend, so -1 % 5
// is -1 and needs count added to give 4. count must not be zero.
int Wrap(int index, int count)
{
    int r = index % count;
    return r < 0 ? r + count : r;
}

OutlinePoint& At(OutlineContour& contour, int index)
{
    return contour.points[static_cast<size_t>(Wrap(index, static_cast<int>(contour.points.size())))];
}

const OutlinePoint& At(const OutlinePointArray& points, int index)
{
    return points[static_cast<size_t>(Wrap(index, static_cast<int>(points.size())))];
}

float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Distance in units of least precision, with +0 and -0 both at zero.
int64_t OrderedBits(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits < 0 ? -static_cast<int64_t>(bits & 0x7FFFFFFF) : static_cast<int64_t>(bits);
}

bool WithinUlps(float v, float target, int64_t ulps)
{
    int64_t d = OrderedBits(v) - OrderedBits(target);
    return d <= ulps && d >= -ulps;
}

// A convex corner of the solid (convexity -1; the initial 0 counts as convex too).
bool IsConvexCorner(const OutlinePoint& p)
{
    int32_t bits;
    std::memcpy(&bits, &p.convexity, sizeof(bits));
    return bits < 1;
}

bool SamePosition(const OutlinePoint& a, const OutlinePoint& b)
{
    return a.x == b.x && a.y == b.y;
}

void NotRemovable(OutlinePoint& p)
{
    p.removalCost = kOutlineNotRemovable;
}

// Solves C t^2 - D t + E = 0 for the outward shift; false when there is no usable root.
bool SolveShift(float c, float d, float e, float& t)
{
    if (std::fabs(c) < kOutlineEpsilon)
    {
        if (!(std::fabs(d) > kOutlineEpsilon))
            return false;
        t = e / d;
    }
    else
    {
        float disc = d * d - 4.0f * c * e;
        if (!(disc >= 0.0f))
            return false;
        float root = std::sqrt(disc);
        float r1 = (d + root) * 0.5f / c;
        float r2 = (d - root) * 0.5f / c;
        // Two positive roots give the smaller shift; otherwise the larger root is the only
        // candidate. c = 1, d = 5, e = 6 has roots 3 and 2, so t = 2; c = 1, d = 1, e = -6 has
        // roots 3 and -2, so t = 3.
        if (r1 > 0.0f && r2 > 0.0f)
            t = std::fmin(r1, r2);
        else
            t = std::fmax(r1, r2);
    }
    return t > 0.0f || t == 0.0f;
}

void ShiftPoint(OutlinePoint& out, const OutlinePoint& p, float t)
{
    out = p;
    out.x = p.x + t * p.normalX;
    out.y = p.y + t * p.normalY;
}

void UpdateDirtyPoints(OutlineContour& contour)
{
    const int n = static_cast<int>(contour.points.size());
    for (int d : contour.dirtyIndices)
    {
        ComputeVertexNormal(contour, Wrap(d, n));
        ComputeVertexConvexity(contour, Wrap(d, n));
    }
    // Costs need a second pass: ComputeShiftedRemovalCost reads the normals of both neighbours,
    // which may be queued themselves and must be current by then.
    for (int d : contour.dirtyIndices)
    {
        int i = Wrap(d, n);
        if (IsConvexCorner(contour.points[static_cast<size_t>(i)]))
            ComputeShiftedRemovalCost(contour, i);
        else
            ComputeDirectRemovalCost(contour, i);
    }
    contour.dirtyIndices.clear();
}

void Decimate(OutlineContour& contour, int target)
{
    target = std::max(target, 5);
    const int n = static_cast<int>(contour.points.size());
    contour.dirtyIndices.clear();
    contour.dirtyIndices.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        contour.dirtyIndices.push_back(i);
    for (;;)
    {
        UpdateDirtyPoints(contour);
        // The first removal comes before any comparison with the target; the loop then stops once
        // the target is reached, so the target (at least 5) is the floor.
        if (!RemoveCheapestPoint(contour) || static_cast<int>(contour.points.size()) <= target)
            break;
    }
    contour.dirtyIndices.clear();
}

// Tries to remove point c; false (and c marked not removable) when the new edges would cross the
// contour.
bool TryRemovePoint(OutlineContour& contour, int c)
{
    OutlinePoint& q = At(contour, c);
    OutlinePoint& p = At(contour, c - 1);
    OutlinePoint& n = At(contour, c + 1);
    const float cost = q.removalCost;
    if (IsConvexCorner(q))
    {
        OutlinePoint shiftedP, shiftedN;
        ShiftPoint(shiftedP, p, q.displacement);
        ShiftPoint(shiftedN, n, q.displacement);
        if (SegmentIntersectsContour(contour, At(contour, c - 2), shiftedP) ||
            SegmentIntersectsContour(contour, shiftedP, shiftedN) ||
            SegmentIntersectsContour(contour, shiftedN, At(contour, c + 2)))
        {
            NotRemovable(q);
            return false;
        }
        p.x = shiftedP.x;
        p.y = shiftedP.y;
        n.x = shiftedN.x;
        n.y = shiftedN.y;
        // The neighbours inherit the cost of the removed corner, so PickCheapestPoint weighs the
        // change already built up around a point along with its next step.
        p.accumulatedCost += cost;
        n.accumulatedCost += cost;
        // Both neighbours moved, which also changes the normals of the points beyond them, so each
        // side is queued two deep. The indices are unwrapped and still count point c;
        // RemoveCheapestPoint adjusts them.
        for (int d : {c - 2, c - 1, c + 1, c + 2})
            contour.dirtyIndices.push_back(d);
        return true;
    }
    // A concave corner is cut off by the straight edge p-n, which adds area to the solid, so
    // neither neighbour has to move.
    if (SegmentIntersectsContour(contour, p, n))
    {
        NotRemovable(q);
        return false;
    }
    p.accumulatedCost += cost;
    n.accumulatedCost += cost;
    contour.dirtyIndices.push_back(c);
    contour.dirtyIndices.push_back(c + 1);
    return true;
}

float PointSegmentDistance(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float h = (p.x - a.x) * abx + (p.y - a.y) * aby;
    const float len2 = abx * abx + aby * aby;
    // h is the projection of p onto a-b, scaled by the length of a-b. This branch also takes a ==
    // b, where h and len2 are both 0, so the division below does not meet a zero length.
    if (h <= 0.0f)
        return std::hypot(p.x - a.x, p.y - a.y);
    if (h >= len2)
        return std::hypot(p.x - b.x, p.y - b.y);
    const float s = h / len2;
    return std::hypot(p.x - (a.x + abx * s), p.y - (a.y + aby * s));
}

// Makes the heap hand out the span with the most points first; the distance of its split point
// plays no part in the order.
bool SpanLess(const SplitRecord& a, const SplitRecord& b)
{
    return a.span < b.span;
}

void PushSplit(dynamic_array<SplitRecord>& heap, const OutlinePointArray& points, int start, int end)
{
    SplitRecord record;
    MakeSplitRecord(record, points, start, end);
    if (record.split < 0)
        return;
    heap.push_back(record);
    std::push_heap(heap.begin(), heap.end(), SpanLess);
}

// Starts with b and c, then adds one point per pop. A target of 6 gives a budget of 4 splits and
// so 6 points; targets below 5 give 2 splits and 4 points.
void SplitSimplify(OutlineContour& contour, int target)
{
    const OutlinePointArray& traced = contour.tracedPoints;
    const size_t n = traced.size();
    dynamic_array<uint8_t> kept(n, 0, kMemGeometry);
    const int b = FarthestPointFrom(traced, 0);
    const int c = FarthestPointFrom(traced, b);
    kept[static_cast<size_t>(b)] = 1;
    kept[static_cast<size_t>(c)] = 1;
    dynamic_array<SplitRecord> heap(kMemGeometry);
    PushSplit(heap, traced, b, c);
    PushSplit(heap, traced, c, b);
    int budget = target < 5 ? 2 : target - 2;
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), SpanLess);
        SplitRecord record = heap.back();
        heap.pop_back();
        kept[static_cast<size_t>(record.split)] = 1;
        if (budget-- == 1)
            break;
        PushSplit(heap, traced, record.start, record.split);
        PushSplit(heap, traced, record.split, record.end);
    }
    OutlinePointArray result(kMemGeometry);
    for (size_t i = 0; i < n; ++i)
    {
        if (kept[i])
            result.push_back(traced[i]);
    }
    contour.points.swap(result);
}

bool InsideSide(const OutlineContour& contour, const OutlinePoint& p, int side)
{
    switch (side)
    {
        case kOutlineSideMinX:
            return p.x >= contour.minX;
        case kOutlineSideMaxX:
            return p.x <= contour.maxX;
        case kOutlineSideMaxY:
            return p.y <= contour.maxY;
        default:
            return p.y >= contour.minY;
    }
}

OutlinePoint PositionOnly(const OutlinePoint& p)
{
    OutlinePoint out;
    out.x = p.x;
    out.y = p.y;
    return out;
}
} // namespace

// Restarts from tracedPoints, so calls with different reductions do not build on one another. With
// 9 points and a reduction of 0.5 the target is 4.5, cut to 4, which decimation raises to 5 and
// the split route uses as it is.
void SimplifyContour(OutlineContour& contour, float reduction, int simplifyMode)
{
    contour.points = contour.tracedPoints;
    const size_t n = contour.points.size();
    int target = static_cast<int>(n);
    if (reduction >= 0.0f)
        target = static_cast<int>((1.0f - std::fmin(reduction, 1.0f)) * static_cast<float>(n));
    if (n >= 5)
    {
        if (simplifyMode == kOutlineSimplifyDecimate)
            Decimate(contour, target);
        else
            SplitSimplify(contour, target);
    }
    // Decimation pushes corners outward, so an outer contour can grow past its stored bounds.
    // These are not recomputed here, because they serve as the clip box.
    if (simplifyMode == kOutlineSimplifyDecimate && contour.sign == kOutlineSignOuter)
        ClipContourToBounds(contour);
}

// Adds the unit normals (dy, -dx) of the two edges and rescales the sum. For (0,0), (1,0), (1,1)
// they are (0,-1) and (1,0), giving about (0.71,-0.71), which points outward when the signed area
// is positive. Zero-length edges add nothing, and opposite normals cancel to a zero normal.
void ComputeVertexNormal(OutlineContour& contour, int index)
{
    if (contour.points.size() < 3)
        return;
    const OutlinePoint& p = At(contour, index - 1);
    OutlinePoint& q = At(contour, index);
    const OutlinePoint& n = At(contour, index + 1);
    float sx = 0.0f, sy = 0.0f;
    const float l1 = std::hypot(q.x - p.x, q.y - p.y);
    if (l1 > kOutlineEpsilon)
    {
        sx += (q.y - p.y) / l1;
        sy += (p.x - q.x) / l1;
    }
    const float l2 = std::hypot(n.x - q.x, n.y - q.y);
    if (l2 > kOutlineEpsilon)
    {
        sx += (n.y - q.y) / l2;
        sy += (q.x - n.x) / l2;
    }
    const float l = std::hypot(sx, sy);
    q.normalX = l > kOutlineEpsilon ? sx / l : 0.0f;
    q.normalY = l > kOutlineEpsilon ? sy / l : 0.0f;
}

void ComputeVertexConvexity(OutlineContour& contour, int index)
{
    if (contour.points.size() < 3)
        return;
    const OutlinePoint& p = At(contour, index - 1);
    OutlinePoint& q = At(contour, index);
    const OutlinePoint& n = At(contour, index + 1);
    const float h = (q.x - p.x) * (p.y - n.y) + (q.y - p.y) * (n.x - p.x);
    bool positive = h > 0.0f;
    // Collinear points have no side, so the chord direction decides: (0,0), (1,0), (2,0) gives -1,
    // and the same points in reverse give 1.
    if (h == 0.0f)
        positive = (p.y - n.y) == 0.0f ? (n.x - p.x) < 0.0f : (p.y - n.y) < 0.0f;
    q.convexity = positive ? 1.0f : -1.0f;
}

// The cost is twice the area of the triangle p-q-n, the same quantity as h in
// ComputeVertexConvexity: (0,0), (1,1), (2,0) costs 2. A negative or NaN result marks the point
// instead.
bool ComputeDirectRemovalCost(OutlineContour& contour, int index)
{
    if (contour.points.empty())
        return false;
    const OutlinePoint& p = At(contour, index - 1);
    OutlinePoint& q = At(contour, index);
    const OutlinePoint& n = At(contour, index + 1);
    const float d = (q.y - p.y) * (n.x - p.x) - (p.x - q.x) * (p.y - n.y);
    if (!(d >= 0.0f))
    {
        NotRemovable(q);
        return false;
    }
    q.removalCost = d;
    q.displacement = 0.0f;
    return true;
}

// Finds the shift t that puts q on the line through both neighbours once each has moved t along
// its own normal; that condition is the quadratic given to SolveShift. With p (-1,0), q (0,-1), n
// (1,0) and normals (-0.6,-0.8) and (0.6,-0.8), t is 1.25 and the new edge runs from (-1.75,-1) to
// (1.75,-1), through q.
bool ComputeShiftedRemovalCost(OutlineContour& contour, int index)
{
    if (contour.points.size() < 5)
        return false;
    const OutlinePoint& p2 = At(contour, index - 2);
    const OutlinePoint& p = At(contour, index - 1);
    OutlinePoint& q = At(contour, index);
    const OutlinePoint& n = At(contour, index + 1);
    const OutlinePoint& n2 = At(contour, index + 2);
    const float dot = p.normalX * n.normalX + p.normalY * n.normalY;
    if (dot < 0.0f || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10))
    {
        NotRemovable(q);
        return false;
    }
    const float c = p.normalY * n.normalX - p.normalX * n.normalY;
    const float d = (n.normalX - p.normalX) * (q.y - p.y) - (n.normalY - p.normalY) * (q.x - p.x) +
                    p.normalY * (p.x - n.x) - p.normalX * (p.y - n.y);
    const float e = (q.y - p.y) * (p.x - n.x) - (q.x - p.x) * (p.y - n.y);
    float t = 0.0f;
    if (!SolveShift(c, d, e, t))
    {
        NotRemovable(q);
        return false;
    }
    const float px = p.x + t * p.normalX, py = p.y + t * p.normalY;
    const float nx = n.x + t * n.normalX, ny = n.y + t * n.normalY;
    // Sums the four triangles between the old and new outline, each at twice its area, so the
    // result compares directly with ComputeDirectRemovalCost.
    q.removalCost =
        Cross(px - p2.x, py - p2.y, p.x - p2.x, p.y - p2.y) + Cross(q.x - px, q.y - py, p.x - px, p.y - py) +
        Cross(nx - q.x, ny - q.y, n.x - q.x, n.y - q.y) + Cross(n2.x - nx, n2.y - ny, n.x - nx, n.y - ny);
    q.displacement = t;
    return true;
}

int PickCheapestPoint(const OutlineContour& contour)
{
    int best = -1;
    float bestCost = 0.0f;
    for (size_t i = 0; i < contour.points.size(); ++i)
    {
        const OutlinePoint& p = contour.points[i];
        if (!(p.removalCost >= 0.0f))
            continue;
        const float cost = p.accumulatedCost + p.removalCost;
        if (best < 0 || cost < bestCost)
        {
            best = static_cast<int>(i);
            bestCost = cost;
        }
    }
    return best;
}

bool RemoveCheapestPoint(OutlineContour& contour)
{
    const size_t n = contour.points.size();
    if (n < 5)
        return false;
    // A refused point has been marked, so the next pick is a different one, and n attempts are
    // enough to try each point once.
    for (size_t attempt = 0; attempt < n; ++attempt)
    {
        const int c = PickCheapestPoint(contour);
        if (c < 0)
            return false;
        if (!TryRemovePoint(contour, c))
            continue;
        contour.points.erase(contour.points.begin() + c);
        // The queued indices still count the erased point, so those beyond it move down by one.
        // Removing point 0 of 8 queues -2, -1, 1, 2, which become -2, -1, 0, 1 and later wrap to
        // 5, 6, 0, 1 in the ring of 7.
        for (int& d : contour.dirtyIndices)
        {
            if (d > c)
                --d;
        }
        return true;
    }
    return false;
}

bool SegmentIntersectsContour(const OutlineContour& contour, const OutlinePoint& p, const OutlinePoint& q)
{
    const int n = static_cast<int>(contour.points.size());
    for (int i = 0; i < n; ++i)
    {
        const OutlinePoint& v1 = contour.points[static_cast<size_t>(i)];
        const OutlinePoint& v2 = At(contour.points, i + 1);
        // Edges that share an end with the segment meet it there by design and would otherwise be
        // reported as crossings.
        if (SamePosition(v1, p) || SamePosition(v2, q) || SamePosition(v1, q) || SamePosition(v2, p))
            continue;
        const float den = (v2.y - v1.y) * (q.x - p.x) - (v2.x - v1.x) * (q.y - p.y);
        if (std::fabs(den) < kOutlineEpsilon)
            continue;
        // ua is the position along p-q and ub along the edge, both 0 to 1 inclusive, so touching
        // counts. (0,0)-(2,2) against (0,2)-(2,0) gives den = -8 and 0.5 for both.
        const float ua = ((v2.x - v1.x) * (p.y - v1.y) - (v2.y - v1.y) * (p.x - v1.x)) / den;
        const float ub = ((q.x - p.x) * (p.y - v1.y) - (q.y - p.y) * (p.x - v1.x)) / den;
        if (ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f)
            return true;
    }
    return false;
}

int FarthestPointFrom(const OutlinePointArray& points, int index)
{
    if (points.empty())
        return -1;
    const OutlinePoint& from = At(points, index);
    int best = 0;
    float bestDistance = -1.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float d = std::hypot(points[i].x - from.x, points[i].y - from.y);
        if (d >= bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

int FarthestPointInSpan(SplitRecord& record, const OutlinePointArray& points, int start, int end)
{
    record.span = 0;
    const int n = static_cast<int>(points.size());
    if (start == end || n == 0)
        return -1;
    const OutlinePoint& a = At(points, start);
    const OutlinePoint& b = At(points, end);
    int best = -1;
    float bestDistance = -1.0f;
    for (int i = Wrap(start, n); i != Wrap(end, n); i = (i + 1) % n)
    {
        const float d = PointSegmentDistance(points[static_cast<size_t>(i)], a, b);
        // Later points win ties. start itself lies at distance 0, so it is chosen only when it is
        // the sole point visited, and a longer span is split strictly inside.
        if (d >= bestDistance)
        {
            best = i;
            bestDistance = d;
        }
        ++record.span;
    }
    return best;
}

void MakeSplitRecord(SplitRecord& record, const OutlinePointArray& points, int start, int end)
{
    record.start = start;
    record.end = end;
    record.split = FarthestPointInSpan(record, points, start, end);
}

void IntersectLineWithBoundsSide(OutlinePoint& out, const OutlineContour& contour, const OutlinePoint& a,
                                 const OutlinePoint& b, int side)
{
    const double m = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    const double intercept = a.y - m * a.x;
    out = OutlinePoint();
    if (side == kOutlineSideMinX || side == kOutlineSideMaxX)
    {
        const double bound = side == kOutlineSideMinX ? contour.minX : contour.maxX;
        out.x = static_cast<float>(bound);
        out.y = static_cast<float>(m * bound + intercept);
        // A vertical edge cannot cross an x side; keep the point on the edge if it ever does.
        if (!std::isfinite(out.y))
            out.y = a.y;
        return;
    }
    const double bound = side == kOutlineSideMinY ? contour.minY : contour.maxY;
    // Storing the bound itself puts the crossing exactly on the side, so the inclusive test in
    // InsideSide accepts it. For (0,0)-(4,2) and maxY = 1, x comes out as 2.
    out.y = static_cast<float>(bound);
    out.x = std::isfinite(m) ? static_cast<float>((bound - intercept) / m) : a.x;
}

// An edge that changes sides adds its crossing, and an end point inside is kept. Output begins
// with the edge 0 to 1, so the start point may shift; a contour wholly outside becomes empty.
void ClipContourToBoundsSide(OutlineContour& contour, int side)
{
    const size_t n = contour.points.size();
    OutlinePointArray clipped(kMemGeometry);
    // The worst case alternates inside and outside: n / 2 kept points plus n crossings.
    clipped.reserve(n + n / 2 + 1);
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& a = contour.points[i];
        const OutlinePoint& b = contour.points[(i + 1) % n];
        const bool inA = InsideSide(contour, a, side);
        const bool inB = InsideSide(contour, b, side);
        OutlinePoint crossing;
        if (inA != inB)
        {
            IntersectLineWithBoundsSide(crossing, contour, a, b, side);
            clipped.push_back(crossing);
        }
        if (inB)
            clipped.push_back(PositionOnly(b));
    }
    contour.points.swap(clipped);
}

void ClipContourToBounds(OutlineContour& contour)
{
    for (int side : {kOutlineSideMinX, kOutlineSideMaxX, kOutlineSideMinY, kOutlineSideMaxY})
        ClipContourToBoundsSide(contour, side);
}

// Measures to the segment, not the endless line, so a spike stays: (5,0) between (0,0) and (2,0)
// is 3 away.
bool PointOnSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    return PointSegmentDistance(p, a, b) <= kOutlineCollinearEpsilon;
}

size_t RemoveCollinearPoints(OutlinePointArray& points)
{
    if (points.size() < 3)
        return points.size();
    for (size_t i = 0; i + 2 < points.size(); ++i)
    {
        // After an erase a new point sits at i + 1, so the same i is tested again before moving
        // on.
        while (i + 2 < points.size() && PointOnSegment(points[i + 1], points[i], points[i + 2]))
            points.erase(points.begin() + i + 1);
    }
    // The loop above does not test the first and last points, whose neighbours lie across the end
    // of the array.
    if (points.size() >= 3 && PointOnSegment(points[0], points.back(), points[1]))
        points.erase(points.begin());
    const size_t n = points.size();
    if (n >= 3 && PointOnSegment(points[n - 1], points[n - 2], points[0]))
        points.erase(points.begin() + (n - 1));
    return points.size();
}

bool CopyContourWithoutCollinearPoints(OutlineContour& out, const OutlineContourList& contours, size_t index)
{
    if (index >= contours.size())
    {
        ErrorStringMsg("Outline contour index %zu out of range (%zu contours)", index, contours.size());
        return false;
    }
    out = contours[index];
    RemoveCollinearPoints(out.points);
    return true;
}
