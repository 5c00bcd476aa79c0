// The shapes of PrimitiveFactory described as flat quad lists (four points a face, triangles 0-1-2
// and 1-3-2): the doorway, the tube, the arch and the straight stair run.

#include <cstddef>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"

namespace ZuvEvovado
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

namespace
{
// Turns a point list into a named object. The list length must be a multiple of four, which holds
// as long as points are added through Quad. The null test comes before Rename because that call
// dereferences the model.
EditableMesh* FromQuads(const std::vector<Vector3>& points, const char* name)
{
    shapes::CheckPositions(points);
    EditableMesh* model = ModelConstruction::CreateFromQuadPoints(&points);
    if (model == nullptr)
        RaiseMissingObject();
    shapes::Rename(*model, name);
    return model;
}

// The corners go in pairs, not round the outline: a and b form one edge, c lies opposite a across
// the quad's side and d opposite b. The quad faces (b - a) x (c - a), so swapping a with b and c
// with d turns it over.
void Quad(std::vector<Vector3>& points, Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    points.push_back(a);
    points.push_back(b);
    points.push_back(c);
    points.push_back(d);
}

// `count` points on the circle of `radius`, `stepDegrees` apart from angle 0.
std::vector<Vector2> CirclePoints(std::int64_t count, float radius, float stepDegrees)
{
    // A zero count gives an empty list and a negative one fails here. The first point is not
    // repeated at the end: MakeTube wraps round by itself, and MakeArch leaves the ends open.
    std::vector<Vector2> points(shapes::CheckedCount(count));
    for (std::size_t k = 0; k < points.size(); ++k)
        points[k] =
            GeometryMath::PointOnCircle(radius, stepDegrees * static_cast<float>(k), Vector2{0.0f, 0.0f});
    return points;
}
} // namespace

EditableMesh* PrimitiveFactory::MakeDoorway(float frameWidth, float frameHeight, float lintelHeight,
                                            float jambWidth, float depth)
{
    // Half the frame width, the half width of the opening and the height of the opening. For a 3 x
    // 2.5 frame with lintel 0.5 and jambs 0.75 these are 1.5, 0.75 and 2.
    const float xo = frameWidth * 0.5f;
    const float xi = xo - jambWidth;
    const float yl = frameHeight - lintelHeight;
    // A grid of three rows with four columns, indexed as row * 4 + column, at z = depth.
    // Subtracting f gives the matching point at z = 0.
    const Vector3 t[12] = {
        {-xo, 0.0f, depth},        {-xi, 0.0f, depth},       {xi, 0.0f, depth},
        {xo, 0.0f, depth},         {-xo, yl, depth},         {-xi, yl, depth},
        {xi, yl, depth},           {xo, yl, depth},          {-xo, frameHeight, depth},
        {-xi, frameHeight, depth}, {xi, frameHeight, depth}, {xo, frameHeight, depth},
    };
    const Vector3 f{0.0f, 0.0f, depth};
    // Both jambs, the two corners above them and the lintel. The cell of points 1, 2, 5 and 6 is
    // left out and forms the opening.
    const int front[5][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {4, 5, 8, 9}, {6, 7, 10, 11}, {5, 6, 9, 10}};
    std::vector<Vector3> points;
    // 5 front, 5 back and 3 lining quads of four points each.
    points.reserve(52);
    for (const auto& q : front)
        Quad(points, t[q[0]], t[q[1]], t[q[2]], t[q[3]]);
    // Left and right are swapped within each pair, so the back faces -Z.
    for (const auto& q : front)
        Quad(points, t[q[1]] - f, t[q[0]] - f, t[q[3]] - f, t[q[2]] - f);
    // The lining faces into the opening: the lintel's underside looks down, the right jamb towards
    // -X and the left jamb towards +X. The frame's outer sides, top and feet get no quads.
    Quad(points, t[6], t[5], t[6] - f, t[5] - f);
    Quad(points, t[2] - f, t[2], t[6] - f, t[6]);
    Quad(points, t[1], t[1] - f, t[5], t[5] - f);
    return FromQuads(points, kDoorwayName);
}

EditableMesh* PrimitiveFactory::MakeTube(float radius, float height, float wallThickness, std::int32_t sides,
                                         std::int32_t heightSplits)
{
    const std::int64_t n = sides;
    // Zero sides would divide by zero; with the step at 0 both circles are simply empty.
    const float step = n != 0 ? 360.0f / static_cast<float>(n) : 0.0f;
    const std::vector<Vector2> outer = CirclePoints(n, radius, step);
    const std::vector<Vector2> inner = CirclePoints(n, radius - wallThickness, step);
    const auto at = [](Vector2 p, float y) { return Vector3{p.x, y, p.y}; };
    const std::int64_t rows = static_cast<std::int64_t>(heightSplits) + 1;
    const std::size_t count = outer.size();
    std::vector<Vector3> points;
    // Each side takes two wall quads per row and two ring quads: 8 sides and 3 rows need (6 + 2) *
    // 8 * 4 = 256 points. With no rows the reservation is skipped, and the rings below are still
    // added.
    if (rows > 0)
        points.reserve(shapes::CheckedCount((2 * rows + 2) * static_cast<std::int64_t>(count) * 4));
    for (std::int64_t r = 0; r < rows; ++r)
    {
        const float y0 = height / static_cast<float>(rows) * static_cast<float>(r);
        const float y1 = height / static_cast<float>(rows) * static_cast<float>(r + 1);
        for (std::size_t k = 0; k < count; ++k)
        {
            const std::size_t j = (k + 1) % count;
            // The outer wall runs from j to k and the inner one from k to j, so they face away
            // from and towards the axis.
            Quad(points, at(outer[j], y0), at(outer[k], y0), at(outer[j], y1), at(outer[k], y1));
            Quad(points, at(inner[k], y0), at(inner[j], y0), at(inner[k], y1), at(inner[j], y1));
        }
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::size_t j = (k + 1) % count;
        Quad(points, at(outer[k], 0.0f), at(outer[j], 0.0f), at(inner[k], 0.0f), at(inner[j], 0.0f));
        Quad(points, at(outer[j], height), at(outer[k], height), at(inner[j], height), at(inner[k], height));
    }
    return FromQuads(points, kTubeName);
}

EditableMesh* PrimitiveFactory::MakeArch(float sweepAngle, float radius, float thickness, float depth,
                                         std::int32_t arcPoints, bool withInner, bool withOuter,
                                         bool withFarSide, bool withNearSide, bool withEndCaps)
{
    const std::int64_t n = arcPoints;
    // The points include both ends, so there is one segment fewer than points: 180 degrees over 9
    // points is 22.5 each. With a single point the step is not usable, but neither loop below
    // finds a segment to draw.
    const float step = sweepAngle / static_cast<float>(n - 1);
    const std::vector<Vector2> outer = CirclePoints(n, radius, step);
    const std::vector<Vector2> inner = CirclePoints(n, radius - thickness, step);
    const auto at = [](Vector2 p, float z) { return Vector3{p.x, p.y, z}; };
    const bool caps = withEndCaps && sweepAngle < 360.0f;
    std::vector<Vector3> points;
    // Index of the last segment, 7 for 9 points. The test keeps the unsigned subtraction from
    // wrapping on short lists.
    const std::size_t last = outer.size() >= 2 ? outer.size() - 2 : 0;
    for (std::size_t k = 0; k + 1 < outer.size(); ++k)
    {
        const Vector2 a = outer[k], b = outer[k + 1], ai = inner[k], bi = inner[k + 1];
        if (withOuter)
            Quad(points, at(a, 0.0f), at(b, 0.0f), at(a, depth), at(b, depth));
        if (withInner)
            Quad(points, at(bi, 0.0f), at(ai, 0.0f), at(bi, depth), at(ai, depth));
        // With two points the single segment is both first and last, so it receives both caps.
        if (caps && k == 0)
            Quad(points, at(outer[0], depth), at(inner[0], depth), at(outer[0], 0.0f), at(inner[0], 0.0f));
        if (caps && k == last)
            Quad(points, at(inner[k + 1], depth), at(outer[k + 1], depth), at(inner[k + 1], 0.0f),
                 at(outer[k + 1], 0.0f));
    }
    // A second pass, so the flat sides follow all walls and caps in the face order.
    for (std::size_t k = 0; k + 1 < outer.size(); ++k)
    {
        const Vector2 a = outer[k], b = outer[k + 1], ai = inner[k], bi = inner[k + 1];
        if (withFarSide)
            Quad(points, at(a, depth), at(b, depth), at(ai, depth), at(bi, depth));
        if (withNearSide)
            Quad(points, at(b, 0.0f), at(a, 0.0f), at(bi, 0.0f), at(ai, 0.0f));
    }
    return FromQuads(points, kArchName);
}

EditableMesh* PrimitiveFactory::MakeStairRun(std::int32_t stepCount, float width, float height, float depth,
                                             bool sidesToGround, bool withBackWall, bool treadsOnly)
{
    const float xl = width * -0.5f;
    const float xr = width * 0.5f;
    std::vector<Vector3> points;
    const float n = static_cast<float>(stepCount);
    // Zero or fewer steps skip the loop and with it the divisions by n; a requested back wall is
    // still added.
    for (std::int32_t i = 0; i < stepCount; ++i)
    {
        const float y0 = height / n * static_cast<float>(i);
        const float z0 = depth / n * static_cast<float>(i);
        const float y1 = y0 + height / n;
        const float z1 = z0 + depth / n;
        // The side quads reach down to y = 0 or just to the bottom of their own step.
        const float ys = sidesToGround ? 0.0f : y0;
        Quad(points, {xr, y0, z0}, {xl, y0, z0}, {xr, y1, z0}, {xl, y1, z0});
        Quad(points, {xr, y1, z0}, {xl, y1, z0}, {xr, y1, z1}, {xl, y1, z1});
        // treadsOnly drops the two side quads; the riser and the tread are added either way.
        if (!treadsOnly)
        {
            Quad(points, {xr, ys, z1}, {xr, ys, z0}, {xr, y1, z1}, {xr, y1, z0});
            Quad(points, {xl, ys, z0}, {xl, ys, z1}, {xl, y1, z0}, {xl, y1, z1});
        }
    }
    if (withBackWall)
        Quad(points, {xl, 0.0f, depth}, {xr, 0.0f, depth}, {xl, height, depth}, {xr, height, depth});
    return FromQuads(points, kStairRunName);
}
} // namespace ZuvEvovado
