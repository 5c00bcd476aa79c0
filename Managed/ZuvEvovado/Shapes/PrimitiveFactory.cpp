/*
 * Builds the plane, prism, cylinder and cone as game objects and holds the icosahedron and cube
 * corner tables. Each builder works out a position list and faces that index into it, then hands
 * both to shapes::CreateNamed as its last step. Counts taken from parameters go through
 * shapes::CheckedCount as 64-bit values first, so a negative size fails while there is no object
 * yet. Faces of one shape do not share positions: neighbours repeat a corner's coordinates, and
 * the index order decides which way a face points. Nothing is kept between calls.
 */
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ModelingLog.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

namespace
{
constexpr float kPhi = 1.618034f;
} // namespace

// The coordinates are 0, plus or minus 1 and plus or minus kPhi in cyclic order, which makes the
// edges 2 long: corners 0 and 1 differ by 2 in x alone. Every corner lies about 1.902 from the
// origin, so the table has to be scaled before it fits a given radius. kIcosahedronFaces refers to
// the corners by index, so their order is fixed.
const std::array<Vector3, 12> PrimitiveFactory::kIcosahedronCorners = {
    Vector3{-1.0f, kPhi, 0.0f},  Vector3{1.0f, kPhi, 0.0f},   Vector3{-1.0f, -kPhi, 0.0f},
    Vector3{1.0f, -kPhi, 0.0f},  Vector3{0.0f, -1.0f, kPhi},  Vector3{0.0f, 1.0f, kPhi},
    Vector3{0.0f, -1.0f, -kPhi}, Vector3{0.0f, 1.0f, -kPhi},  Vector3{kPhi, 0.0f, -1.0f},
    Vector3{kPhi, 0.0f, 1.0f},   Vector3{-kPhi, 0.0f, -1.0f}, Vector3{-kPhi, 0.0f, 1.0f},
};

// Three indices make one triangle. For 0, 11, 5 the normal comes out as about (-2, 2, 2), away
// from the origin; swapping two indices of a triple would turn that triangle inwards.
const std::array<std::int32_t, 60> PrimitiveFactory::kIcosahedronFaces = {
    0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
    3, 9,  4, 3, 4, 2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1,
};

// Corners 0 to 3 go round the bottom and corner i + 4 sits straight above corner i. The edge
// length of 1 lets MakeCube multiply each coordinate by the wanted size.
const std::array<Vector3, 8> PrimitiveFactory::kCubeCorners = {
    Vector3{-0.5f, -0.5f, 0.5f},  Vector3{0.5f, -0.5f, 0.5f},  Vector3{0.5f, -0.5f, -0.5f},
    Vector3{-0.5f, -0.5f, -0.5f}, Vector3{-0.5f, 0.5f, 0.5f},  Vector3{0.5f, 0.5f, 0.5f},
    Vector3{0.5f, 0.5f, -0.5f},   Vector3{-0.5f, 0.5f, -0.5f},
};

// +X, -X, +Y, -Y, +Z, -Z.
const std::array<std::int32_t, 24> PrimitiveFactory::kCubeFaceCorners = {
    1, 2, 5, 6, 0, 4, 3, 7, 4, 5, 7, 6, 0, 3, 1, 2, 0, 1, 4, 5, 2, 3, 6, 7,
};

// Lays out a flat grid in (x, y) first and places it in space afterwards, so the grid code is the
// same for all axes. Each cell owns four points: 5 and 5 splits give 6 x 6 = 36 faces and 144
// points.
EditableMesh* PrimitiveFactory::MakePlane(float width, float height, std::int32_t widthSplits,
                                          std::int32_t heightSplits, PlaneAxis axis)
{
    // Widened before the addition, so the largest 32-bit split count does not overflow.
    const std::int64_t columns = static_cast<std::int64_t>(widthSplits) + 1;
    const std::int64_t rows = static_cast<std::int64_t>(heightSplits) + 1;
    // One negative count and one positive count give a negative product, which fails here. Two
    // negative counts pass: -3 and -3 splits become -2 x -2, so 16 points and 4 faces are
    // allocated.
    const std::size_t pointCount = shapes::CheckedCount(4 * columns * rows);
    const std::size_t faceCount = shapes::CheckedCount(columns * rows);
    std::vector<Vector2> points(pointCount);
    std::vector<MeshFace> faces(faceCount);
    const MaterialId material = shapes::DefaultMaterial();
    std::int32_t j = 0;
    for (std::int64_t r = 0; rows > 0 && r < rows; ++r)
        for (std::int64_t c = 0; columns > 0 && c < columns; ++c)
        {
            const float fc = static_cast<float>(c);
            const float fr = static_cast<float>(r);
            const float cw = width / static_cast<float>(columns);
            const float rh = height / static_cast<float>(rows);
            // Subtracting half the width centres the grid. With width 5 and 6 columns a cell is
            // about 0.833 wide, the first starts at -2.5 and the last ends at 2.5. A cell's right
            // edge uses the same formula as its neighbour's left edge, so the two coincide.
            const float x0 = cw * fc - width * 0.5f;
            const float x1 = cw * (fc + 1.0f) - width * 0.5f;
            const float y0 = rh * fr - height * 0.5f;
            const float y1 = rh * (fr + 1.0f) - height * 0.5f;
            points[static_cast<std::size_t>(j)] = Vector2{x0, y0};
            points[static_cast<std::size_t>(j) + 1] = Vector2{x1, y0};
            points[static_cast<std::size_t>(j) + 2] = Vector2{x0, y1};
            points[static_cast<std::size_t>(j) + 3] = Vector2{x1, y1};
            // The points run left to right, then up, so both triangles turn the same way and share
            // the diagonal from point 1 to point 2.
            faces[static_cast<std::size_t>(r * columns + c)] =
                shapes::IndexFace({j, j + 1, j + 2, j + 1, j + 3, j + 2}, material);
            j += 4;
        }
    std::vector<Vector3> positions(pointCount);
    for (std::size_t i = 0; i < pointCount; ++i)
    {
        const float x = points[i].x;
        const float y = points[i].y;
        // The indices stay as they are and the facing comes from the order in which x and y are
        // placed. For PlusX, x runs along +Y and y along +Z, giving the normal +X; MinusX swaps
        // the two and so reverses it.
        switch (axis)
        {
            case PlaneAxis::PlusX:
                positions[i] = Vector3{0.0f, x, y};
                break;
            case PlaneAxis::MinusX:
                positions[i] = Vector3{0.0f, y, x};
                break;
            case PlaneAxis::PlusY:
                positions[i] = Vector3{y, 0.0f, x};
                break;
            case PlaneAxis::MinusY:
                positions[i] = Vector3{x, 0.0f, y};
                break;
            case PlaneAxis::PlusZ:
                positions[i] = Vector3{x, y, 0.0f};
                break;
            case PlaneAxis::MinusZ:
                positions[i] = Vector3{y, x, 0.0f};
                break;
            default:
                positions[i] = Vector3{0.0f, 0.0f, 0.0f};
                break;
        }
    }
    // Splits below zero on both sides make the counts positive while the loops stay empty: the
    // face slots are never filled, and are dropped as null faces are.
    if (rows <= 0 || columns <= 0)
    {
        // A count of exactly zero makes no face slots, so nothing is logged; the -3 and -3 case
        // reports 4.
        if (!faces.empty())
            ModelingLog::Error(std::string(kNullFacesLead) + std::to_string(faces.size()) + kNullFacesTail);
        // The positions are kept and still go into the new object.
        faces.clear();
    }
    return shapes::CreateNamed(positions, std::move(faces), kPlaneName);
}

// Gives the same object, name and failures as MakePlane, since the arguments pass through
// unchanged.
EditableMesh* PrimitiveFactory::MakePlaneAlias(float width, float height, std::int32_t widthSplits,
                                               std::int32_t heightSplits, PlaneAxis axis)
{
    return MakePlane(width, height, widthSplits, heightSplits, axis);
}

EditableMesh* PrimitiveFactory::MakePrism(Vector3 size)
{
    // The ridge corners use y = 0.5, so the height is doubled here to make them land on size.y:
    // for size.y = 3 the ridge is at 0.5 * 6 = 3. The base corners have y = 0 and are unaffected.
    const Vector3 scale{size.x, 2.0f * size.y, size.z};
    const auto corner = [&](float x, float y, float z) {
        return Vector3{x * scale.x, y * scale.y, z * scale.z};
    };
    const Vector3 a = corner(-0.5f, 0.0f, -0.5f);
    const Vector3 b = corner(0.5f, 0.0f, -0.5f);
    const Vector3 c = corner(0.0f, 0.5f, -0.5f);
    const Vector3 d = corner(-0.5f, 0.0f, 0.5f);
    const Vector3 e = corner(0.5f, 0.0f, 0.5f);
    const Vector3 f = corner(0.0f, 0.5f, 0.5f);
    // Each face gets its own copies: 3 for the -Z end, 4 for the +X slope, 3 for the +Z end, 4 for
    // the -X slope and 4 for the base, 18 in all. The indices below depend on this order.
    const std::vector<Vector3> positions = {a, b, c, b, e, c, f, e, d, f, d, a, f, c, a, b, d, e};
    const MaterialId material = shapes::DefaultMaterial();
    std::vector<MeshFace> faces;
    faces.reserve(5);
    faces.push_back(shapes::IndexFace({2, 1, 0}, material));
    faces.push_back(shapes::IndexFace({3, 5, 4, 4, 5, 6}, material));
    faces.push_back(shapes::IndexFace({7, 9, 8}, material));
    faces.push_back(shapes::IndexFace({10, 12, 11, 11, 12, 13}, material));
    faces.push_back(shapes::IndexFace({14, 15, 16, 15, 17, 16}, material));
    return shapes::CreateNamed(positions, std::move(faces), kPrismName);
}

EditableMesh* PrimitiveFactory::MakeCylinder(std::int32_t sides, float radius, float height,
                                             std::int32_t heightSplits, std::int32_t sideSmoothGroup)
{
    // Rounding comes before the limit, so 65 becomes 66 and then 64, while 7 becomes 8. The 64-bit
    // type keeps the added 1 from overflowing.
    std::int64_t n = sides;
    if (n % 2 != 0)
        n += 1;
    n = std::min<std::int64_t>(n, 64);
    const std::int64_t rows = static_cast<std::int64_t>(heightSplits) + 1;
    const float step = height / static_cast<float>(rows);
    // Both sizes are checked before anything is made (a negative count fails here).
    const std::size_t positionCount = shapes::CheckedCount(n * rows * 4 + 6 * n);
    const std::size_t faceCount = shapes::CheckedCount(n * rows + 2 * n);
    // Rows below zero leave the arrays shorter than the caps need: the first cap store would fall
    // outside them, so the call fails before anything is made.
    const std::int64_t sideRows = std::max<std::int64_t>(rows, 0);
    // Example: 8 sides and -2 splits give rows = -1 and 8 * -1 * 4 + 48 = 16 positions, while the
    // caps alone need 48. With -1 splits rows is 0, the sizes match and just the caps are built.
    if (n > 0 && (static_cast<std::size_t>(n * sideRows * 4 + 6 * n) > positionCount ||
                  static_cast<std::size_t>(n * sideRows + 2 * n) > faceCount))
        RaiseIndexError("Index was outside the bounds of the array.");
    // The circle's points come first: a negative side count fails here even when the two negative
    // counts make the other sizes positive.
    std::vector<Vector3> circle(shapes::CheckedCount(n));
    for (std::int64_t k = 0; k < n; ++k)
    {
        const Vector2 p = GeometryMath::PointOnCircle(
            radius, 360.0f / static_cast<float>(n) * static_cast<float>(k), Vector2{0.0f, 0.0f});
        circle[static_cast<std::size_t>(k)] = Vector3{p.x, 0.0f, p.y};
    }
    const auto at = [&](std::int64_t k, float y)
    {
        // The remainder makes the last side end on circle point 0 itself, so the ring closes
        // without a gap.
        const Vector3 p = circle[static_cast<std::size_t>(k % n)];
        return Vector3{p.x, y, p.z};
    };
    std::vector<Vector3> positions(positionCount);
    std::vector<MeshFace> faces(faceCount);
    const MaterialId material = shapes::DefaultMaterial();
    std::int32_t next = 0;
    std::size_t slot = 0;
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t k = 0; k < n; ++k)
        {
            const std::int32_t b = next;
            const float low = step * static_cast<float>(r);
            const float high = step * static_cast<float>(r + 1);
            positions[static_cast<std::size_t>(b)] = at(k, low);
            positions[static_cast<std::size_t>(b) + 1] = at(k, high);
            positions[static_cast<std::size_t>(b) + 2] = at(k + 1, low);
            positions[static_cast<std::size_t>(b) + 3] = at(k + 1, high);
            // Built directly, not through IndexFace, to pass the side smoothing group.
            faces[slot++] =
                MeshFace(MakeIndexArray(std::array<std::int32_t, 6>{b, b + 1, b + 2, b + 1, b + 3, b + 2}),
                         material, FaceUvSettings(), sideSmoothGroup, -1, -1, false);
            next += 4;
        }
    // Caps start after the side faces. With 8 sides and 3 rows, bottoms fill slots 24 to 31 and
    // tops 32 to 39, although each side's six cap positions lie together.
    const std::size_t sideFaces = slot;
    for (std::int64_t k = 0; k < n; ++k)
    {
        const std::int32_t b = next;
        const auto u = static_cast<std::size_t>(b);
        positions[u] = at(k, 0.0f);
        positions[u + 1] = Vector3{0.0f, 0.0f, 0.0f};
        positions[u + 2] = at(k + 1, 0.0f);
        positions[u + 3] = at(k, height);
        positions[u + 4] = Vector3{0.0f, height, 0.0f};
        positions[u + 5] = at(k + 1, height);
        // The bottom lists its points in the reverse sense to the top, so one faces down and the
        // other up.
        faces[sideFaces + static_cast<std::size_t>(k)] = shapes::IndexFace({b + 2, b + 1, b}, material);
        faces[sideFaces + static_cast<std::size_t>(n + k)] =
            shapes::IndexFace({b + 3, b + 4, b + 5}, material);
        next += 6;
    }
    return shapes::CreateNamed(positions, std::move(faces), kCylinderName);
}

// Unlike the cylinder, the side count is used as given. Zero skips both loops and the division by
// n, leaving a mesh without faces; a negative count fails at the circle's allocation.
EditableMesh* PrimitiveFactory::MakeCone(float radius, float height, std::int32_t sides)
{
    const std::int64_t n = sides;
    std::vector<Vector3> circle(shapes::CheckedCount(n));
    for (std::int64_t k = 0; k < n; ++k)
    {
        const Vector2 p = GeometryMath::PointOnCircle(
            radius, 360.0f / static_cast<float>(n) * static_cast<float>(k), Vector2{0.0f, 0.0f});
        circle[static_cast<std::size_t>(k)] = Vector3{p.x, 0.0f, p.y};
    }
    std::vector<Vector3> positions;
    positions.reserve(circle.size() * 6);
    for (std::size_t k = 0; k < circle.size(); ++k)
    {
        // Each side adds six positions: three for the slanted triangle with the apex, then three
        // for the base triangle with the centre. Eight sides give 48 positions and 16 faces.
        const Vector3 here = circle[k];
        const Vector3 there = circle[(k + 1) % circle.size()];
        for (const Vector3 p :
             {here, there, Vector3{0.0f, height, 0.0f}, here, there, Vector3{0.0f, 0.0f, 0.0f}})
            positions.push_back(p);
    }
    const MaterialId material = shapes::DefaultMaterial();
    std::vector<MeshFace> faces;
    faces.reserve(circle.size() * 2);
    for (std::int32_t b = 0; static_cast<std::size_t>(b) < positions.size(); b += 6)
    {
        // The slanted triangle runs apex, there, here and the base runs here, there, centre, so
        // each points out of the solid.
        faces.push_back(shapes::IndexFace({b + 2, b + 1, b}, material));
        faces.push_back(shapes::IndexFace({b + 3, b + 4, b + 5}, material));
    }
    return shapes::CreateNamed(positions, std::move(faces), kConeName);
}
} // namespace ZuvEvovado
