/*
 * Turns the alpha channel of an image into polygon outlines. Pixels above the tolerance mark their
 * corners in two equal bit masks. The tracer walks the boundary from the first set vertex of
 * workMask and then flips that region, which clears it and exposes holes as new set areas, while
 * solidMask stays unchanged to tell outer contours from holes. Accepted walks are thinned, offset
 * and stored as a baseline. The automatic reduction needs the total area and point counts, so
 * simplifying and rounding wait until the walks are finished.
 */
#include "Runtime/Geometry/OutlineTracing.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Runtime/Geometry/OutlineSimplification.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"

namespace
{
// Start slot of the neighbour walk by step code (code 4, no step, has none).
constexpr int kStepCodeSlot[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
// The neighbour ring, clockwise from west in image coordinates.
constexpr int kRingX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The rings and kStepCodeSlot belong together: the start slot is the one clockwise after the
// neighbour the walk came from. A step east comes from the west, slot 0, so it has code 1 and
// start slot 1.
constexpr int kRingY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int SignOf(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}

int StepCode(float previousX, float previousY, float currentX, float currentY)
{
    // Yields 0 to 8, one code per direction whatever the step length: east gives 3 * -1 + 4 - 0 =
    // 1, south gives 0 + 4 + 1 = 5, no step gives 4.
    return 3 * SignOf(previousX - currentX) + 4 - SignOf(previousY - currentY);
}

bool InsideMask(const VertexMask& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.width && y < mask.height;
}

size_t BitIndex(const VertexMask& mask, int x, int y)
{
    return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(mask.width);
}

bool ValidImage(const uint8_t* pixels, int width, int height)
{
    if (width < 0 || height < 0 || width > kOutlineMaxImageSide || height > kOutlineMaxImageSide)
    {
        ErrorStringMsg("Outline tracing: invalid image size %d x %d", width, height);
        return false;
    }
    if (pixels == nullptr && width != 0 && height != 0)
    {
        ErrorString("Outline tracing: no pixels for a non-empty image");
        return false;
    }
    return true;
}

// Finds the first set bit of the mask in index order; false when none.
bool FirstSetVertex(const VertexMask& mask, OutlineIntPoint& start)
{
    for (size_t w = 0; w < mask.words.size(); ++w)
    {
        uint32_t word = mask.words[w];
        if (word == 0)
            continue;
        size_t k = w * 32 + static_cast<size_t>(__builtin_ctz(word));
        if (k >= mask.bitCount)
            return false;
        start.x = static_cast<int>(k % static_cast<size_t>(mask.width));
        start.y = static_cast<int>(k / static_cast<size_t>(mask.width));
        return true;
    }
    return false;
}

void ToggleRowSpan(VertexMask& mask, int y, int fromX, int toX)
{
    int lo = fromX < toX ? fromX : toX;
    int hi = fromX < toX ? toX : fromX;
    for (int x = lo; x < hi; ++x)
        VertexMaskToggle(mask, x, y);
}

// Walks the boundary from start. The walk's state (previous, current) is finite, so a walk longer than
// every state repeats: it is cut there instead of looping forever.
float WalkContour(const OutlineTracer& tracer, OutlineIntPoint start, dynamic_array<OutlineIntPoint>& points)
{
    const size_t maxSteps = tracer.workMask.bitCount * 8 + 8;
    // The walk pretends to have come from the west. FirstSetVertex scans row by row, so nothing
    // set lies there or in the rows above, and the search begins outside the shape.
    OutlineIntPoint previous{start.x - 1, start.y};
    OutlineIntPoint current = start;
    float area = 0.0f;
    for (size_t step = 0; step < maxSteps; ++step)
    {
        points.push_back(current);
        OutlineIntPoint next;
        if (!ContourNextPoint(tracer, previous, current, next))
            return area;
        // Shoelace sum, closing edge included. One opaque pixel walks (0,0), (1,0), (1,1), (0,1)
        // and gives +1.
        area += 0.5f * (static_cast<float>(current.x) * static_cast<float>(next.y) -
                        static_cast<float>(next.x) * static_cast<float>(current.y));
        if (next.x == start.x && next.y == start.y)
            return area;
        previous = current;
        current = next;
    }
    ErrorString("Outline tracing: boundary walk did not close; contour cut");
    return area;
}

void ReversePoints(dynamic_array<OutlineIntPoint>& points)
{
    size_t n = points.size();
    for (size_t i = 0; i < n / 2; ++i)
    {
        OutlineIntPoint t = points[i];
        points[i] = points[n - 1 - i];
        points[n - 1 - i] = t;
    }
}

void SnapContours(OutlineContourList& contours)
{
    for (OutlineContour& contour : contours)
    {
        for (OutlinePoint& p : contour.points)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}
} // namespace

bool VertexMaskInit(VertexMask& mask, int width, int height)
{
    mask.width = 0;
    mask.height = 0;
    mask.bitCount = 0;
    mask.words.clear();
    if (width <= 0 || height <= 0)
        return true;
    size_t bits = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!mask.words.resize((bits + 31) / 32))
        return false;
    // The sizes are set only once the words exist, so a failed resize leaves an empty mask for
    // which InsideMask rejects every coordinate.
    mask.width = width;
    mask.height = height;
    mask.bitCount = bits;
    return true;
}

bool VertexMaskTest(const VertexMask& mask, int x, int y)
{
    // Outside counts as clear, which lets ContourNextPoint probe past the border without checks of
    // its own.
    if (!InsideMask(mask, x, y))
        return false;
    size_t k = BitIndex(mask, x, y);
    return (mask.words[k / 32] >> (k % 32)) & 1u;
}

void VertexMaskToggle(VertexMask& mask, int x, int y)
{
    if (!InsideMask(mask, x, y))
        return;
    size_t k = BitIndex(mask, x, y);
    mask.words[k / 32] ^= 1u << (k % 32);
}

void VertexMaskClear(VertexMask& mask, int x, int y)
{
    if (!InsideMask(mask, x, y))
        return;
    size_t k = BitIndex(mask, x, y);
    mask.words[k / 32] &= ~(1u << (k % 32));
}

void VertexMaskSet(VertexMask& mask, int x, int y)
{
    if (!InsideMask(mask, x, y))
        return;
    size_t k = BitIndex(mask, x, y);
    mask.words[k / 32] |= 1u << (k % 32);
}

bool CityBlockDistance(int width, int height, uint32_t* distances, const uint8_t* pixelMask)
{
    if (distances == nullptr || pixelMask == nullptr || width <= 0 || height <= 0)
        return false;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Larger than the longest city-block distance in the image, width + height - 2, yet small
    // enough that adding 1 does not overflow.
    const uint32_t far = static_cast<uint32_t>(width) + static_cast<uint32_t>(height);
    for (size_t i = 0; i < w * h; ++i)
        distances[i] = pixelMask[i] ? 0u : far;
    // The first pass carries distances from above and the left, the second from below and the
    // right. A row 0 1 0 starts as 4 0 4, becomes 4 0 1 and then 1 0 1.
    for (size_t y = 0; y < h; ++y)
    {
        for (size_t x = 0; x < w; ++x)
        {
            uint32_t& d = distances[y * w + x];
            if (y > 0 && distances[(y - 1) * w + x] + 1 < d)
                d = distances[(y - 1) * w + x] + 1;
            if (x > 0 && distances[y * w + x - 1] + 1 < d)
                d = distances[y * w + x - 1] + 1;
        }
    }
    for (size_t y = h; y-- > 0;)
    {
        for (size_t x = w; x-- > 0;)
        {
            uint32_t& d = distances[y * w + x];
            if (y + 1 < h && distances[(y + 1) * w + x] + 1 < d)
                d = distances[(y + 1) * w + x] + 1;
            if (x + 1 < w && distances[y * w + x + 1] + 1 < d)
                d = distances[y * w + x + 1] + 1;
        }
    }
    return true;
}

bool DilatePixelMask(int width, int height, int extrude, uint8_t* pixelMask)
{
    if (width <= 0 || height <= 0 || pixelMask == nullptr)
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    dynamic_array<uint32_t> distances(kMemGeometry);
    if (!distances.resize_uninitialized(count))
        return false;
    CityBlockDistance(width, height, distances.data(), pixelMask);
    for (size_t i = 0; i < count; ++i)
    {
        // Grows the mask in a diamond: extrude 1 turns one pixel into a plus of five. A negative
        // extrude adds nothing.
        if (extrude >= 0 && distances[i] <= static_cast<uint32_t>(extrude))
            pixelMask[i] = 1;
    }
    return true;
}

bool BuildVertexMask(VertexMask& mask, const uint8_t* pixels, int width, int height, int alphaTolerance,
                     int extrude)
{
    if (!ValidImage(pixels, width, height))
        return false;
    if (!VertexMaskInit(mask, width + 1, height + 1))
        return false;
    if (width == 0 || height == 0)
        return true;
    const size_t w = static_cast<size_t>(width);
    const size_t count = w * static_cast<size_t>(height);
    dynamic_array<uint8_t> pixelMask(kMemGeometry);
    if (!pixelMask.resize(count))
        return false;
    // Alpha is the fourth byte of each pixel. The comparison is strict, so tolerance 0 takes alpha
    // 1 and up, and tolerance 255 takes nothing.
    for (size_t i = 0; i < count; ++i)
        pixelMask[i] = static_cast<int>(pixels[i * 4 + 3]) > alphaTolerance ? 1 : 0;
    if (extrude != 0)
        DilatePixelMask(width, height, extrude, pixelMask.data());
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (!pixelMask[static_cast<size_t>(y) * w + static_cast<size_t>(x)])
                continue;
            // Neighbouring pixels share corners, so a single clear pixel surrounded by opaque ones
            // leaves no clear vertex and is not traced as a hole.
            VertexMaskSet(mask, x, y);
            VertexMaskSet(mask, x + 1, y);
            VertexMaskSet(mask, x, y + 1);
            VertexMaskSet(mask, x + 1, y + 1);
        }
    }
    return true;
}

int OutlineStepSlot(float previousX, float previousY, float currentX, float currentY)
{
    return kStepCodeSlot[StepCode(previousX, previousY, currentX, currentY)];
}

bool ContourNextPoint(const OutlineTracer& tracer, OutlineIntPoint previous, OutlineIntPoint current,
                      OutlineIntPoint& next)
{
    int start = OutlineStepSlot(static_cast<float>(previous.x), static_cast<float>(previous.y),
                                static_cast<float>(current.x), static_cast<float>(current.y));
    next = OutlineIntPoint{-1, -1};
    if (start < 0)
        return false;
    // The vertex the walk came from is the last slot tried, so at a dead end the walk turns back
    // along its own path instead of stopping.
    for (int k = 0; k < 8; ++k)
    {
        int slot = (start + k) % 8;
        int x = current.x + kRingX[slot];
        int y = current.y + kRingY[slot];
        if (VertexMaskTest(tracer.workMask, x, y))
        {
            next = OutlineIntPoint{x, y};
            return true;
        }
    }
    return false;
}

// Clears the area inside the walk by parity. Row runs flip the vertices from x0 up to the
// boundary, so a vertex flipped twice is restored and one flipped once changes. For a 2 x 2 block
// of pixels the run at (2,1) flips x = 0 and 1 of row 1, which clears the centre vertex. Clear
// vertices inside the walk turn on instead, which is how holes reach the next search.
void RemoveTracedRegion(OutlineTracer& tracer, const dynamic_array<OutlineIntPoint>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    const int x0 = points[0].x;
    int prevY = points[n - 1].y;
    size_t i = 0;
    while (i < n)
    {
        OutlineIntPoint current = points[i];
        const int y = current.y;
        size_t j = i + 1;
        bool rowChange = false;
        for (; j < n; ++j)
        {
            if (points[j].y != y)
            {
                rowChange = true;
                break;
            }
            int entry = OutlineStepSlot(static_cast<float>(current.x), static_cast<float>(current.y),
                                        static_cast<float>(points[j].x), static_cast<float>(points[j].y));
            if ((entry == 1 && prevY < y) || (entry == 5 && prevY > y))
                current = points[j];
        }
        ToggleRowSpan(tracer.workMask, y, x0, current.x);
        // A run that leaves to the row it came from is a turning point, not a crossing, so a
        // second flip undoes the first and parity holds.
        if (rowChange && y != prevY && points[j].y == prevY)
            ToggleRowSpan(tracer.workMask, y, x0, current.x);
        prevY = y;
        i = j;
    }
    // Done last, because the flips above can turn boundary vertices back on, and one left set
    // would be traced again.
    for (const OutlineIntPoint& p : points)
        VertexMaskClear(tracer.workMask, p.x, p.y);
}

bool TraceNextContour(OutlineTracer& tracer, dynamic_array<OutlineIntPoint>& points, int& sign, float& area)
{
    OutlineIntPoint start;
    for (;;)
    {
        points.clear();
        if (!FirstSetVertex(tracer.workMask, start))
            return false;
        // workMask began equal to solidMask, so a start that is clear in solidMask was turned on
        // by an earlier RemoveTracedRegion and belongs to a hole.
        sign = VertexMaskTest(tracer.solidMask, start.x, start.y) ? kOutlineSignOuter : kOutlineSignHole;
        float signedArea = WalkContour(tracer, start, points);
        // Comes before the area test, or a rejected speck would be found again by the next search,
        // and before ReversePoints, since the region code depends on the direction of the walk.
        RemoveTracedRegion(tracer, points);
        if (!(std::fabs(signedArea) >= kOutlineMinContourArea))
            continue;
        // Outer contours end up with positive signed area and holes with negative, so the normals
        // from ComputeVertexNormal point away from the solid in both.
        if ((sign == kOutlineSignOuter && signedArea < 0.0f) ||
            (sign == kOutlineSignHole && signedArea > 0.0f))
            ReversePoints(points);
        area = std::fabs(signedArea);
        return true;
    }
}

void OutlineContourUpdateBounds(OutlineContour& contour)
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = FLT_MIN, maxY = FLT_MIN;
    for (const OutlinePoint& p : contour.points)
    {
        minX = p.x < minX ? p.x : minX;
        minY = p.y < minY ? p.y : minY;
        maxX = p.x > maxX ? p.x : maxX;
        maxY = p.y > maxY ? p.y : maxY;
    }
    const float w = static_cast<float>(contour.imageWidth);
    const float h = static_cast<float>(contour.imageHeight);
    // A positive offset can push points past the image, hence the clamp; SimplifyContour later
    // clips to these values.
    contour.minX = Clamp(minX, 0.0f, w);
    contour.minY = Clamp(minY, 0.0f, h);
    contour.maxX = Clamp(maxX, 0.0f, w);
    contour.maxY = Clamp(maxY, 0.0f, h);
}

void OutlineContourSetImageSize(OutlineContour& contour, int width, int height)
{
    contour.imageWidth = width;
    contour.imageHeight = height;
    OutlineContourUpdateBounds(contour);
}

bool OutlineContoursGetBounds(const OutlineContourList& contours, Rectf& bounds)
{
    if (contours.empty())
        return false;
    float minX = contours[0].minX, minY = contours[0].minY, maxX = contours[0].maxX, maxY = contours[0].maxY;
    for (const OutlineContour& c : contours)
    {
        minX = c.minX < minX ? c.minX : minX;
        minY = c.minY < minY ? c.minY : minY;
        maxX = c.maxX > maxX ? c.maxX : maxX;
        maxY = c.maxY > maxY ? c.maxY : maxY;
    }
    bounds = Rectf{minX, minY, maxX - minX, maxY - minY};
    return true;
}

namespace
{
struct ChainSpan
{
    int a;
    int b;
};

float ChainDistance(const OutlinePoint& q, const OutlinePoint& a, const OutlinePoint& b)
{
    return (q.x - a.x) * (a.y - b.y) + (q.y - a.y) * (b.x - a.x);
}

// Corners of the pixel staircase: where the walk turns off its run direction or has used three slots.
void FindContourCorners(const OutlinePointArray& points, dynamic_array<int>& corners)
{
    const int n = static_cast<int>(points.size());
    corners.push_back(0);
    unsigned marks = 0;
    int run = -1;
    for (int i = 0; i < n; ++i)
    {
        const OutlinePoint& p = points[static_cast<size_t>(i)];
        const OutlinePoint& q = points[static_cast<size_t>((i + 1) % n)];
        int slot = OutlineStepSlot(p.x, p.y, q.x, q.y);
        if (slot < 0)
            continue;
        marks |= 1u << slot;
        if (run < 0)
        {
            run = slot;
            continue;
        }
        // A straight digital line uses at most two neighbouring directions, so a slot further from
        // the run, or a third slot, ends it. East, south-east, south has slots 1, 2, 3 and puts a
        // corner where the last step begins.
        bool turned = slot != run && slot != (run + 7) % 8 && slot != (run + 1) % 8;
        if (turned || __builtin_popcount(marks) >= 3)
        {
            corners.push_back(i);
            marks = 0;
            run = -1;
        }
    }
}

// Appends the indices kept between corners a and b (b included): the farthest point from the chord is
// kept while it is farther than half the chord's larger extent. Iterative, so long chains cannot
// exhaust the stack.
void SplitChainAtFarthest(const OutlinePointArray& points, int a, int b, dynamic_array<int>& kept)
{
    const int n = static_cast<int>(points.size());
    dynamic_array<ChainSpan> stack(kMemGeometry);
    stack.push_back(ChainSpan{a, b});
    while (!stack.empty())
    {
        ChainSpan span = stack.back();
        stack.pop_back();
        if (span.b == span.a || span.b == (span.a + 1) % n)
        {
            kept.push_back(span.b);
            continue;
        }
        const OutlinePoint& pa = points[static_cast<size_t>(span.a)];
        const OutlinePoint& pb = points[static_cast<size_t>(span.b)];
        const int length = (span.b - span.a + n) % n;
        int farthest = span.b;
        float best = -1.0f;
        for (int k = 1; k <= length; ++k)
        {
            int index = (span.a + k) % n;
            float d = std::fabs(ChainDistance(points[static_cast<size_t>(index)], pa, pb));
            if (d > best)
            {
                best = d;
                farthest = index;
            }
        }
        // ChainDistance is the distance times the chord length, so the real tolerance is about
        // 0.35 to 0.5 pixel, depending on the slope. For the chord (0,0)-(4,2) the limit is 2:
        // (1,1) scores 2 and is dropped, (2,2) scores 4 and splits the chain.
        float limit = 0.5f * std::fmax(std::fabs(pa.y - pb.y), std::fabs(pb.x - pa.x));
        if (best <= limit || farthest == span.b)
        {
            kept.push_back(span.b);
            continue;
        }
        // The first half goes on top of the stack and is handled first, so kept receives its
        // indices in walk order.
        stack.push_back(ChainSpan{farthest, span.b});
        stack.push_back(ChainSpan{span.a, farthest});
    }
}
} // namespace

void PresimplifyContour(OutlineContour& contour, float offset)
{
    const size_t n = contour.points.size();
    if (n < 3)
        return;
    dynamic_array<int> corners(kMemGeometry);
    FindContourCorners(contour.points, corners);
    dynamic_array<int> kept(kMemGeometry);
    // A chain adds its end but not its start, which the chain before it adds, so corners are not
    // stored twice. The last chain wraps round to corner 0.
    for (size_t c = 0; c < corners.size(); ++c)
        SplitChainAtFarthest(contour.points, corners[c], corners[(c + 1) % corners.size()], kept);
    OutlinePointArray rebuilt(kMemGeometry);
    rebuilt.reserve(kept.size());
    for (int index : kept)
        rebuilt.push_back(contour.points[static_cast<size_t>(index)]);
    contour.points.swap(rebuilt);
    const int count = static_cast<int>(contour.points.size());
    // Normals are finished before a point moves, since each one reads its neighbours' positions. A
    // positive offset grows outer contours and shrinks holes.
    for (int i = 0; i < count; ++i)
        ComputeVertexNormal(contour, i);
    for (OutlinePoint& p : contour.points)
    {
        p.x += offset * p.normalX;
        p.y += offset * p.normalY;
    }
}

void OutlineContourInit(OutlineContour& contour, const dynamic_array<OutlineIntPoint>& points, int imageWidth,
                        int imageHeight, int sign, float area, float offset)
{
    contour = OutlineContour();
    contour.points.reserve(points.size());
    for (const OutlineIntPoint& p : points)
    {
        OutlinePoint point;
        point.x = static_cast<float>(p.x);
        point.y = static_cast<float>(p.y);
        contour.points.push_back(point);
    }
    contour.imageWidth = imageWidth;
    contour.imageHeight = imageHeight;
    contour.sign = sign;
    contour.area = area;
    // Order matters: the bounds need the offset points and the image size, and tracedPoints must
    // hold the thinned, offset points because SimplifyContour restarts from them. area stays that
    // of the raw walk.
    PresimplifyContour(contour, offset);
    OutlineContourUpdateBounds(contour);
    contour.tracedPoints = contour.points;
}

// An outer contour of n points counts n - 2, the triangles of a simple polygon, and a hole counts
// a flat 2. If factor * totalArea is 10 and the weight is 40, the reduction is 0.75; a large area
// with few points brings it down to 0. An empty list has weight 0 and skips the division.
float ComputeAutomaticReduction(const OutlineContourList& contours, float factor, float totalArea)
{
    float weight = 0.0f;
    for (const OutlineContour& c : contours)
        weight += c.sign == kOutlineSignOuter ? static_cast<float>(c.points.size()) - 2.0f : 2.0f;
    if (!(weight > 0.0f))
        return 0.0f;
    return Clamp(1.0f - factor * totalArea / weight, 0.0f, 1.0f);
}

bool OutlineTracerGenerate(OutlineTracer& tracer, const uint8_t* pixels, int width, int height,
                           float reduction, int alphaTolerance, bool keepHoles, int extrude, float offset,
                           int simplifyMode)
{
    tracer.contours.clear();
    if (!BuildVertexMask(tracer.solidMask, pixels, width, height, alphaTolerance, extrude) ||
        !BuildVertexMask(tracer.workMask, pixels, width, height, alphaTolerance, extrude))
        return false;
    if (std::isnan(reduction) || !std::isfinite(offset))
    {
        ErrorStringMsg("Outline tracing: invalid reduction %g or offset %g", static_cast<double>(reduction),
                       static_cast<double>(offset));
        return false;
    }
    const float imageArea = static_cast<float>(width) * static_cast<float>(height);
    float totalArea = 0.0f;
    dynamic_array<OutlineIntPoint> points(kMemGeometry);
    int sign = 0;
    float area = 0.0f;
    while (TraceNextContour(tracer, points, sign, area))
    {
        const bool hole = sign == kOutlineSignHole;
        // With a negative reduction a hole must cover at least a quarter of the image, 2500 for
        // 100 x 100. Skipping it does not disturb the next walk, as its region has already left
        // workMask.
        if (hole && (!keepHoles || (reduction < 0.0f && area < 0.25f * imageArea)))
            continue;
        OutlineContour* contour = tracer.contours.emplace_back();
        if (contour == nullptr)
            return false;
        OutlineContourInit(*contour, points, width, height, sign, area, offset);
        totalArea += hole ? -area : area;
    }
    // Has to run before the loop below, which changes the point counts it weighs.
    if (reduction < 0.0f)
        reduction = ComputeAutomaticReduction(tracer.contours, kOutlineAutomaticReductionFactor, totalArea);
    for (OutlineContour& contour : tracer.contours)
        SimplifyContour(contour, reduction, simplifyMode);
    // Comes last, because the offset, the shifts and the clipping can all leave fractional
    // coordinates.
    SnapContours(tracer.contours);
    return true;
}
