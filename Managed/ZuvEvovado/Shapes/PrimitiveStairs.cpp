// PrimitiveFactory's dispatch by shape type, the cube, and the straight and curved stairs.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"
#include "Managed/ZuvEvovado/Support/CollectionHelpers.h"

namespace ZuvEvovado
{
using RazezAraruz::Vector3;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// Indexed by the numeric value of ShapeType, so the order must match the enum. A new member needs
// an entry here and a higher bound in ShapeTypeText.
constexpr const char* kShapeTypeNames[] = {"Cube",  "Stairs",  "CurvedStairs", "Prism", "Cylinder",
                                           "Plane", "Doorway", "Tube",         "Cone",  "Quad",
                                           "Arch",  "Sphere",  "Torus"};

// One growing side or wall: its positions and faces, appended to the shape's when done.
struct Part
{
    std::vector<Vector3> positions;
    std::vector<MeshFace> faces;
};

// Appends the lists without shifting any index. The faces of a part must therefore already count
// from the start of the whole position list, which is why callers keep one running index across
// their parts.
void AppendPart(std::vector<Vector3>& positions, std::vector<MeshFace>& faces, const Part& part)
{
    positions = ArrayConcat<Vector3>(positions, part.positions);
    faces = ArrayConcat<MeshFace>(faces, part.faces);
}
} // namespace

std::string ShapeTypeText(ShapeType type)
{
    const auto value = static_cast<std::int32_t>(type);
    // An enum variable can hold any 32-bit number, so both ends are tested before indexing; 12 is
    // the table's last entry.
    if (value >= 0 && value <= 12)
        return kShapeTypeNames[value];
    return std::to_string(value);
}

EditableMesh* PrimitiveFactory::MakeShape(ShapeType type)
{
    EditableMesh* model = nullptr;
    switch (type)
    {
        case ShapeType::Cube:
            model = MakeCube(Vector3{1.0f, 1.0f, 1.0f});
            break;
        case ShapeType::Stairs:
            model = MakeStairs(Vector3{2.0f, 2.5f, 4.0f}, 6, true);
            break;
        case ShapeType::CurvedStairs:
            model = MakeCurvedStairs(2.0f, 2.5f, 2.0f, 180.0f, 8, true);
            break;
        case ShapeType::Prism:
            model = MakePrism(Vector3{1.0f, 1.0f, 1.0f});
            break;
        case ShapeType::Cylinder:
            model = MakeCylinder(8, 1.0f, 2.0f, 2, -1);
            break;
        case ShapeType::Plane:
            model = MakePlane(5.0f, 5.0f, 5, 5, PlaneAxis::PlusY);
            break;
        case ShapeType::Doorway:
            model = MakeDoorway(3.0f, 2.5f, 0.5f, 0.75f, 1.0f);
            break;
        case ShapeType::Tube:
            model = MakeTube(1.0f, 2.0f, 0.25f, 8, 2);
            break;
        case ShapeType::Cone:
            model = MakeCone(0.5f, 1.0f, 8);
            break;
        case ShapeType::Quad:
            // Zero splits mean one column and one row, hence a single quad.
            model = MakePlane(1.0f, 1.0f, 0, 0, PlaneAxis::PlusY);
            break;
        case ShapeType::Arch:
            model = MakeArch(180.0f, 2.0f, 1.0f, 1.0f, 9, true, true, true, true, true);
            break;
        case ShapeType::Sphere:
            model = MakeGeodesicSphere(0.5f, 2, true, false);
            break;
        case ShapeType::Torus:
            model = MakeTorus(12, 16, 1.0f, 0.3f, true, 360.0f, 360.0f, false);
            break;
        default:
            break;
    }
    // A type outside the list leaves the model null and gets its cube here.
    if (!RazezAraruz::Object::op_Implicit(model))
        model = MakeCube(Vector3{1.0f, 1.0f, 1.0f});
    // Replaces the name given by the builder: a doorway changes from "Door" to "Doorway", a tube
    // from "Pipe" to "Tube" and a quad from "Plane" to "Quad".
    shapes::Rename(*model, ShapeTypeText(type).c_str());
    return model;
}

EditableMesh* PrimitiveFactory::MakeCube(Vector3 size)
{
    // Four points for each of the six sides, so a corner shared by three sides appears three
    // times. For size (2, 1, 1), corner 1 moves from x = 0.5 to x = 1.
    std::vector<Vector3> points(kCubeFaceCorners.size());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Vector3 c = kCubeCorners[static_cast<std::size_t>(kCubeFaceCorners[i])];
        points[i] = Vector3{c.x * size.x, c.y * size.y, c.z * size.z};
    }
    shapes::CheckPositions(points);
    EditableMesh* model = ModelConstruction::CreateFromQuadPoints(&points);
    if (model == nullptr)
        RaiseMissingObject();
    shapes::Rename(*model, kCubeName);
    return model;
}

// Builds the steps, then the two sides, then the back. Zero steps without sides give an empty
// mesh; with sides the call fails, since 7 * 0 - 3 is negative.
EditableMesh* PrimitiveFactory::MakeStairs(Vector3 size, std::int32_t steps, bool buildSides)
{
    const float w = size.x;
    const float h = size.y;
    const float d = size.z;
    const std::int64_t n = steps;
    const float fn = static_cast<float>(steps);
    // Every size is checked before anything is made: a negative count, or sides of no steps, fail.
    const std::size_t stepPositions = shapes::CheckedCount(8 * n);
    (void)shapes::CheckedCount(2 * n);
    if (buildSides)
    {
        (void)shapes::CheckedCount(7 * n - 3);
        (void)shapes::CheckedCount(2 * n - 1);
    }
    const MaterialId material = shapes::DefaultMaterial();
    std::vector<Vector3> positions(stepPositions);
    std::vector<MeshFace> faces;
    faces.reserve(static_cast<std::size_t>(2 * n));
    for (std::int32_t i = 0; i < steps; ++i)
    {
        // A step's top uses the same formula as the next step's bottom, so neighbouring steps meet
        // exactly.
        const float y0 = static_cast<float>(i) / fn * h;
        const float y1 = static_cast<float>(i + 1) / fn * h;
        const float z0 = static_cast<float>(i) / fn * d;
        const float z1 = static_cast<float>(i + 1) / fn * d;
        const std::int32_t b = 8 * i;
        // Four corners for the riser and four for the tread. The front edge of the tread is
        // repeated so that the two faces share no position.
        const Vector3 corners[8] = {{w, y0, z0}, {0.0f, y0, z0}, {w, y1, z0}, {0.0f, y1, z0},
                                    {w, y1, z0}, {0.0f, y1, z0}, {w, y1, z1}, {0.0f, y1, z1}};
        std::copy(std::begin(corners), std::end(corners), positions.begin() + b);
        faces.push_back(shapes::IndexFace({b, b + 1, b + 2, b + 1, b + 3, b + 2}, material));
        faces.push_back(shapes::IndexFace({b + 4, b + 5, b + 6, b + 5, b + 7, b + 6}, material));
    }
    if (buildSides)
    {
        // First index after the steps. It runs on through both sides and ends at the back wall:
        // for 6 steps it goes 48, 87, 126.
        std::int32_t v = static_cast<std::int32_t>(8 * n);
        for (std::int32_t s = 0; s < 2; ++s)
        {
            const float x = s == 0 ? 0.0f : w;
            Part side;
            // The first step adds 4 positions and each later one 4 + 3, so a side has 4 + 7 * (n -
            // 1) = 7 * n - 3, or 39 for 6 steps.
            side.positions.reserve(static_cast<std::size_t>(7 * n - 3));
            for (std::int32_t i = 0; i < steps; ++i)
            {
                const float z0 = static_cast<float>(i) / fn * d;
                const float z1 = static_cast<float>(i + 1) / fn * d;
                const float y1 = static_cast<float>(i + 1) / fn * h;
                // Height of the quad's front edge, equal to the previous step's top. The quad of
                // step 2 out of 6 thus slopes from 2/6 to 3/6 of the height, and the triangle
                // below fills the corner above the slope. Neighbouring quads then share a full
                // edge. The first step has nothing before it, so max raises its front edge to its
                // own top and it needs no triangle.
                const float ya = static_cast<float>(std::max(i, 1)) / fn * h;
                for (const Vector3 p :
                     {Vector3{x, 0.0f, z0}, Vector3{x, 0.0f, z1}, Vector3{x, ya, z0}, Vector3{x, y1, z1}})
                    side.positions.push_back(p);
                // The side at x = 0 faces -X and the one at x = w faces +X, hence the reversed
                // order.
                MeshFace quad = s == 0 ? shapes::IndexFace({v, v + 1, v + 2, v + 1, v + 3, v + 2}, material)
                                       : shapes::IndexFace({v + 2, v + 1, v, v + 2, v + 3, v + 1}, material);
                quad.m_TextureGroupId = s + 1;
                side.faces.push_back(std::move(quad));
                // Must advance before the triangle is built, because its indices start after the
                // quad's four positions.
                v += 4;
                if (i >= 1)
                {
                    for (const Vector3 p : {Vector3{x, ya, z0}, Vector3{x, y1, z0}, Vector3{x, y1, z1}})
                        side.positions.push_back(p);
                    // The triangle's points are listed in the opposite sense to the quad's, so
                    // here the first side takes the reversed order.
                    MeshFace rise = s == 0 ? shapes::IndexFace({v + 2, v + 1, v}, material)
                                           : shapes::IndexFace({v, v + 1, v + 2}, material);
                    rise.m_TextureGroupId = s + 1;
                    side.faces.push_back(std::move(rise));
                    v += 3;
                }
            }
            AppendPart(positions, faces, side);
        }
        for (const Vector3 p :
             {Vector3{0.0f, 0.0f, d}, Vector3{w, 0.0f, d}, Vector3{0.0f, h, d}, Vector3{w, h, d}})
            positions.push_back(p);
        // v now equals the index of the first of the four back wall points, since both sides have
        // been appended.
        faces.push_back(shapes::IndexFace({v, v + 1, v + 2, v + 1, v + 3, v + 2}, material));
    }
    return shapes::CreateNamed(positions, std::move(faces), kStairsName);
}

// Builds the sweep for the angle's absolute value and mirrors the result at the end for a negative
// one. The face layout follows MakeStairs, with directions around the axis in place of z.
EditableMesh* PrimitiveFactory::MakeCurvedStairs(float stairWidth, float height, float innerRadius,
                                                 float circumference, std::int32_t steps, bool buildSides)
{
    const float r = innerRadius;
    const float outerRadius = stairWidth + r;
    const float h = height;
    const float angle = std::fabs(circumference) * kDegreesToRadians;
    const std::int64_t n = steps;
    const float fn = static_cast<float>(steps);
    // With practically no inner radius, the inner edge of a tread shrinks to a point. The tread is
    // then a triangle, a step takes 7 positions instead of 8 and the inner wall is left out.
    const bool noInner = r < RazezAraruz::Mathf::Epsilon;
    const std::int64_t p = noInner ? 7 : 8;
    const std::size_t stepPositions = shapes::CheckedCount(p * n);
    (void)shapes::CheckedCount(2 * n);
    if (buildSides)
    {
        (void)shapes::CheckedCount(7 * n - 3);
        (void)shapes::CheckedCount(2 * n - 1);
    }
    const auto t = [&](std::int64_t k) { return angle * static_cast<float>(k) / fn; };
    // Step edge k as a direction in the ground plane. For 180 degrees and 8 steps, k = 0 gives
    // (-1, 0, 0), k = 4 gives (0, 0, 1) and k = 8 gives (1, 0, 0).
    const auto dir = [&](std::int64_t k) { return Vector3{-std::cos(t(k)), 0.0f, std::sin(t(k))}; };
    const auto at = [](Vector3 direction, float radius, float y)
    {
        Vector3 v = direction * radius;
        v.y = y;
        return v;
    };
    const MaterialId material = shapes::DefaultMaterial();
    std::vector<Vector3> positions(stepPositions);
    std::vector<MeshFace> faces;
    faces.reserve(static_cast<std::size_t>(2 * n));
    for (std::int32_t i = 0; i < steps; ++i)
    {
        const float y0 = static_cast<float>(i) / fn * h;
        const float y1 = static_cast<float>(i + 1) / fn * h;
        const Vector3 d0 = dir(i);
        const Vector3 d1 = dir(i + 1);
        const auto b = static_cast<std::int32_t>(p * i);
        // The pointer stays valid through the step because positions is not resized in this loop.
        auto* out = positions.data() + b;
        out[0] = at(d0, r, y0);
        out[1] = at(d0, outerRadius, y0);
        out[2] = at(d0, r, y1);
        out[3] = at(d0, outerRadius, y1);
        out[4] = out[2];
        out[5] = out[3];
        out[6] = at(d1, outerRadius, y1);
        // With 7 positions a step, slot 7 belongs to the next step, and for the last step it lies
        // past the end of the array.
        if (!noInner)
            out[7] = at(d1, r, y1);
        faces.push_back(shapes::IndexFace({b, b + 1, b + 2, b + 1, b + 3, b + 2}, material));
        // Unlike the riser, the tread's corners go round its outline, so its triangles are 4-5-6
        // and 4-6-7.
        MeshFace tread = noInner ? shapes::IndexFace({b + 4, b + 5, b + 6}, material)
                                 : shapes::IndexFace({b + 4, b + 5, b + 6, b + 4, b + 6, b + 7}, material);
        FaceUvSettings uv = tread.UvSettings();
        // Minus the step's middle angle, in degrees. std::fmod keeps the sign, so a negative
        // result is moved up into 0 to 360: the first of 8 steps over 180 degrees has its middle
        // at 11.25 and gets 348.75.
        float rotation = std::fmod(-(t(i) + t(i + 1)) * 0.5f * kRadiansToDegrees, 360.0f);
        if (rotation < 0.0f)
            rotation += 360.0f;
        uv.rotation = rotation;
        tread.SetUvSettings(uv);
        faces.push_back(std::move(tread));
    }
    if (buildSides)
    {
        auto v = static_cast<std::int32_t>(p * n);
        // Pass 0 is the inner wall, facing the axis, and pass 1 the outer wall, facing away;
        // without an inner radius the loop starts at 1.
        for (std::int32_t m = noInner ? 1 : 0; m < 2; ++m)
        {
            const float radius = m == 0 ? r : outerRadius;
            const bool outer = m == 1;
            Part wall;
            wall.positions.reserve(static_cast<std::size_t>(7 * n - 3));
            for (std::int32_t i = 0; i < steps; ++i)
            {
                // Already scaled by the radius, so the calls to at below pass 1 and just set the
                // height.
                const Vector3 p0 = dir(i) * radius;
                const Vector3 p1 = dir(i + 1) * radius;
                const float ya = static_cast<float>(std::max(i, 1)) / fn * h;
                const float y1 = static_cast<float>(i + 1) / fn * h;
                for (const Vector3 q :
                     {at(p0, 1.0f, 0.0f), at(p1, 1.0f, 0.0f), at(p0, 1.0f, ya), at(p1, 1.0f, y1)})
                    wall.positions.push_back(q);
                MeshFace quad = outer ? shapes::IndexFace({v, v + 1, v + 2, v + 1, v + 3, v + 2}, material)
                                      : shapes::IndexFace({v + 2, v + 1, v, v + 2, v + 3, v + 1}, material);
                // The inner wall gets smoothing group 1 and the outer 2, apart from each other and
                // from the steps.
                quad.SetSmoothGroup(m + 1);
                v += 4;
                if (i >= 1)
                {
                    // The quad and triangle of one step share a group. With 8 steps the inner wall
                    // uses 1 to 7 and the outer 9 to 15, so the walls never overlap. The first
                    // step's quad has no triangle and keeps its default.
                    quad.m_TextureGroupId = steps * m + i;
                    for (const Vector3 q : {at(p0, 1.0f, ya), at(p1, 1.0f, y1), at(p0, 1.0f, y1)})
                        wall.positions.push_back(q);
                    MeshFace rise = outer ? shapes::IndexFace({v, v + 1, v + 2}, material)
                                          : shapes::IndexFace({v + 2, v + 1, v}, material);
                    rise.SetSmoothGroup(m + 1);
                    rise.m_TextureGroupId = steps * m + i;
                    wall.faces.push_back(std::move(quad));
                    wall.faces.push_back(std::move(rise));
                    v += 3;
                }
                else
                    wall.faces.push_back(std::move(quad));
            }
            AppendPart(positions, faces, wall);
        }
        // The end wall stands under the last edge, from the ground to the full height. There is at
        // least one step here, because the count check above rejects sides without steps.
        const Vector3 de = dir(n);
        for (const Vector3 q :
             {at(de, r, 0.0f), at(de, outerRadius, 0.0f), at(de, r, h), at(de, outerRadius, h)})
            positions.push_back(q);
        faces.push_back(shapes::IndexFace({v + 2, v + 1, v, v + 2, v + 3, v + 1}, material));
    }
    if (circumference < 0.0f)
    {
        // Mirroring x alone would leave every face pointing inwards, so the winding of all faces
        // is reversed with it. Both loops run after the walls are appended, so that these are
        // mirrored too.
        for (Vector3& q : positions)
            q.x = -q.x;
        for (MeshFace& face : faces)
            face.ReverseWinding();
    }
    return shapes::CreateNamed(positions, std::move(faces), kStairsName);
}
} // namespace ZuvEvovado
