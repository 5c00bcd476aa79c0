// The curved closed shapes of PrimitiveFactory: the geodesic sphere refined from the icosahedron and
// the torus swept about +Y.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"

namespace ZuvEvovado
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

namespace
{
// Builds a sphere and a torus as flat position arrays plus triangle faces that index into them.
// The sphere starts from the icosahedron and passes its triangles through SubdivideSphereTriangles
// once per refinement. The torus calls MakeTorusRing at each sweep angle and joins neighbouring
// rings with two-triangle faces. Both write a position again for each face that uses it, so
// coincident corners are tied together by shared vertex groups, not by common indices. Angles
// arrive in degrees and are converted with this factor.
constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

// Splits each triangle into four and returns them as loose corners, so 3 positions become 12.
// Positions beyond the last full triangle are dropped by the division.
std::vector<Vector3> PrimitiveFactory::SubdivideSphereTriangles(std::span<const Vector3> positions,
                                                                float radius)
{
    const std::size_t triangles = positions.size() / 3;
    std::vector<Vector3> result(shapes::CheckedCount(static_cast<std::int64_t>(triangles) * 12));
    // Pushes the midpoint out to the sphere. For (2,0,0) and (0,2,0) with radius 2 the midpoint
    // (1,1,0) has length 1.414; normalised and scaled it becomes (1.414, 1.414, 0). Without this
    // step the refined faces would stay flat.
    const auto onSphere = [radius](Vector3 p, Vector3 q)
    { return ((p + q) * 0.5f).get_normalized() * radius; };
    for (std::size_t k = 0; k < triangles; ++k)
    {
        const Vector3 a = positions[3 * k];
        const Vector3 b = positions[3 * k + 1];
        const Vector3 c = positions[3 * k + 2];
        const Vector3 mab = onSphere(a, b);
        const Vector3 mac = onSphere(a, c);
        const Vector3 mbc = onSphere(b, c);
        Vector3* out = result.data() + 12 * k;
        // Three corner triangles with the middle one third in the list. Each keeps the turning
        // direction of a, b, c, so the faces go on pointing the same way.
        for (const Vector3 p : {a, mab, mac, mab, b, mbc, mab, mbc, mac, mac, mbc, c})
            *out++ = p;
    }
    return result;
}

EditableMesh* PrimitiveFactory::MakeGeodesicSphere(float radius, std::int32_t refinements,
                                                   bool weldCoincident, bool lockFaceUVs)
{
    // One position per entry of the face list, not per corner, so a corner used by five faces is
    // written five times.
    std::vector<Vector3> positions(kIcosahedronFaces.size());
    for (std::size_t i = 0; i < kIcosahedronFaces.size(); ++i)
        positions[i] =
            kIcosahedronCorners[static_cast<std::size_t>(kIcosahedronFaces[i])].get_normalized() * radius;
    // Each step multiplies the positions by four: 60, 240, 960. Zero or a negative count leaves
    // the plain icosahedron.
    for (std::int32_t step = 0; step < refinements; ++step)
        positions = SubdivideSphereTriangles(positions, radius);

    const MaterialId material = shapes::DefaultMaterial();
    std::vector<MeshFace> faces;
    faces.reserve(positions.size() / 3);
    for (std::int32_t i = 0; static_cast<std::size_t>(i) + 2 < positions.size(); i += 3)
    {
        MeshFace face = shapes::IndexFace({i, i + 1, i + 2}, material);
        face.m_UvIsManual = lockFaceUVs;
        if (!lockFaceUVs)
        {
            // The settings are taken as a copy, so the change has to be set back on the face.
            FaceUvSettings uv = face.UvSettings();
            uv.fitMode = UVFitMode::FitUnit;
            face.SetUvSettings(uv);
        }
        faces.push_back(std::move(face));
    }
    // Grouping by position rounds every position first and raises as the check does, before any
    // object exists; without the weld the positions are checked on their own.
    GroupArray groups;
    if (weldCoincident)
        groups = GroupByPosition(positions);
    else
    {
        shapes::CheckPositions(positions);
        groups.reserve(positions.size());
        // One group per position keeps the corners of neighbouring faces independent, even where
        // they coincide.
        for (std::int32_t i = 0; static_cast<std::size_t>(i) < positions.size(); ++i)
            groups.emplace_back(std::make_shared<IndexList>(IndexList{i}));
    }
    const std::vector<Vector2> uvs(positions.size(), Vector2{0.0f, 0.0f});
    const std::vector<RazezAraruz::Color> colors;
    EditableMesh* model =
        ModelConstruction::NewObjectFromArrays(positions, uvs, &colors, std::move(faces), &groups, nullptr);
    shapes::Rename(*model, kSphereName);
    return model;
}

// Returns the cross-section as segment ends, with the inner points doubled: 4 points give p0, p1,
// p1, p2, p2, p3, which is 2 * 4 - 2 = 6 positions. Each segment can then own both its corners.
std::vector<Vector3> PrimitiveFactory::MakeTorusRing(std::int32_t points, float tubeRadius,
                                                     float crossSectionAngle, Quaternion rotation,
                                                     float offset)
{
    const std::int64_t e = points;
    std::vector<Vector3> ring(shapes::CheckedCount(2 * e - 2));
    // One point gives an empty ring, so the first write below would land outside it. Raising here
    // also avoids the division by e - 1 = 0.
    if (e > 0 && ring.size() < 2)
        RaiseIndexError("Index was outside the bounds of the array.");
    const auto position = [&](std::int64_t k)
    {
        // The last point lands on the full angle. With 5 points over 360 degrees, k = 1 gives 90
        // degrees, which is (offset, tubeRadius, 0) before the rotation.
        const float theta =
            static_cast<float>(k) / static_cast<float>(e - 1) * crossSectionAngle * kDegreesToRadians;
        const Vector3 point{tubeRadius * std::cos(theta) + offset, tubeRadius * std::sin(theta), 0.0f};
        return rotation * point;
    };
    for (std::int64_t k = 0; k < e; ++k)
    {
        if (k < 2)
            ring[static_cast<std::size_t>(k)] = position(k);
        else
        {
            // Repeats the end of the previous segment as the start of this one. For k = 2 it
            // copies slot 1 to slot 2 and writes slot 3; for k = 3 it copies slot 3 to slot 4 and
            // writes slot 5.
            ring[static_cast<std::size_t>(2 * k - 2)] = ring[static_cast<std::size_t>(2 * k - 3)];
            ring[static_cast<std::size_t>(2 * k - 1)] = position(k);
        }
    }
    return ring;
}

EditableMesh* PrimitiveFactory::MakeTorus(std::int32_t crossSectionSteps, std::int32_t sweepSteps,
                                          float radius, float tubeRadius, bool smooth, float sweepAngle,
                                          float crossSectionAngle, bool lockFaceUVs)
{
    const auto clampCount = [](std::int32_t steps) {
        // A count of steps needs one more point than steps. The sum is done in 64 bits, so the
        // largest int cannot overflow before the clamp to 4..128.
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(steps) + 1, 4, 128));
    };
    // NaN arguments clamp to the lower bound, so every length stays finite.
    const auto clampLength = [](float v, float low, float high)
    {
        // Written as a negated comparison because any comparison with NaN is false, which sends
        // NaN into this branch.
        if (!(v >= low))
            return low;
        return v > high ? high : v;
    };
    const std::int32_t e = clampCount(crossSectionSteps);
    const std::int32_t m = clampCount(sweepSteps);
    const float r = clampLength(radius, 0.01f, 2048.0f);
    // Keeps the tube thinner than the outer radius, so the offset r - t is not negative. For r =
    // 0.01 the upper bound would be 0.009, below the lower one, so max lifts it to 0.01.
    const float t = clampLength(tubeRadius, 0.01f, std::max(0.01f, r - 0.001f));
    const float h = clampLength(sweepAngle, 0.01f, 360.0f);
    const float v = clampLength(crossSectionAngle, 0.01f, 360.0f);

    std::vector<Vector3> positions;
    // Each of the m - 1 bands stores two rings of 2e - 2 positions.
    positions.reserve(static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(4 * e - 4));
    std::vector<Vector3> previous = MakeTorusRing(e, t, v, Quaternion::get_identity(), r - t);
    for (std::int32_t i = 1; i < m; ++i)
    {
        // The ring shared by two bands is stored once for each, so a band's indices stay within
        // its own block.
        positions.insert(positions.end(), previous.begin(), previous.end());
        const float angle = h * (static_cast<float>(i) / static_cast<float>(m - 1));
        std::vector<Vector3> ring = MakeTorusRing(e, t, v, Quaternion::Euler(0.0f, angle, 0.0f), r - t);
        positions.insert(positions.end(), ring.begin(), ring.end());
        previous = std::move(ring);
    }
    const MaterialId material = shapes::DefaultMaterial();
    std::vector<MeshFace> faces;
    faces.reserve(static_cast<std::size_t>(m - 1) * static_cast<std::size_t>(e - 1));
    for (std::int32_t band = 0; band < m - 1; ++band)
    {
        const std::int32_t s = band * (4 * e - 4);
        for (std::int32_t j = 0; j < e - 1; ++j)
        {
            // The matching corner on the next ring lies 2e - 2 further on. With e = 4, band 1 and
            // j = 2: s = 12, a0 = 16, a1 = 17, c0 = 22, c1 = 23.
            const std::int32_t a0 = s + 2 * j;
            const std::int32_t a1 = a0 + 1;
            const std::int32_t c0 = a0 + 2 * e - 2;
            const std::int32_t c1 = c0 + 1;
            // Two triangles that share the diagonal from c0 to a1, kept in one face.
            MeshFace face = shapes::IndexFace({a0, c0, a1, c0, c1, a1}, material);
            face.SetSmoothGroup(smooth ? 1 : -1);
            face.m_UvIsManual = lockFaceUVs;
            faces.push_back(std::move(face));
        }
    }
    return shapes::CreateNamed(positions, std::move(faces), kTorusName);
}
} // namespace ZuvEvovado
