// Cooking: hulls through Bullet's hull computer, triangle meshes cleaned and remapped, both into
// the cooked byte format.

#include "PhysicsKit/KitCooking.h"

#include "PhysicsKit/KitFoundation.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitPhysics.h"
#include "src/KitInternal.h"
#include "src/KitMeshFormat.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace PhysicsKit
{
namespace
{
// The stride may exceed the element size, so positions can be read out of a larger vertex record,
// such as 12-byte points 32 bytes apart.
bool ValidData(const KitBoundedData& data, std::uint32_t elementSize)
{
    return data.data != nullptr && data.count > 0 && data.stride >= elementSize;
}

bool ReadPoints(const KitBoundedData& data, std::vector<KitVec3>& out)
{
    out.resize(data.count);
    const auto* base = static_cast<const std::uint8_t*>(data.data);
    for (std::uint32_t i = 0; i < data.count; ++i)
    {
        // The copy goes through memcpy because the caller's stride need not keep the floats
        // aligned.
        std::memcpy(&out[i], base + std::size_t(i) * data.stride, sizeof(KitVec3));
        // One NaN or infinite coordinate fails the whole input; the points read so far stay in
        // out, so callers must not use it after false.
        if (!IsFinite(out[i]))
        {
            return false;
        }
    }
    return true;
}

KitVec3 Sub(const KitVec3& a, const KitVec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
KitVec3 Cross(const KitVec3& a, const KitVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const KitVec3& a, const KitVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Each face is a loop of indices into vertices.
struct HullResult
{
    std::vector<KitVec3> vertices;
    std::vector<std::vector<std::uint32_t>> faces;
    std::size_t faceCount = 0; // also when the faces were not taken
};

// The hull of the points; its faces are taken only while it has at most faceLimit vertices (a
// larger hull is reduced and computed again, so its faces would be dropped unread).
HullResult ComputeHull(const std::vector<KitVec3>& points, std::size_t faceLimit = SIZE_MAX)
{
    if (points.size() < 3)
    {
        return {};
    }
    btConvexHullComputer computer;
    // Bullet reads three floats at each stride, so KitVec3 must begin with x, y and z. The two
    // zeros ask for no shrinking of the hull.
    computer.compute(&points[0].x, int(sizeof(KitVec3)), int(points.size()), 0.0f, 0.0f);
    HullResult result;
    result.vertices.reserve(std::size_t(computer.vertices.size()));
    for (int i = 0; i < computer.vertices.size(); ++i)
    {
        result.vertices.push_back(FromBullet(computer.vertices[i]));
    }
    result.faceCount = std::size_t(computer.faces.size());
    if (result.vertices.size() > faceLimit)
    {
        return result;
    }
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        std::vector<std::uint32_t> face;
        const btConvexHullComputer::Edge* start = &computer.edges[computer.faces[f]];
        const btConvexHullComputer::Edge* edge = start;
        // Follows the edges around the face until the first one comes up again. The size test ends
        // the walk if that never happens.
        do
        {
            face.push_back(std::uint32_t(edge->getTargetVertex()));
            edge = edge->getNextEdgeOfFace();
        } while (edge != start && face.size() <= result.vertices.size());
        result.faces.push_back(std::move(face));
    }
    return result;
}

// A hull of at most `limit` of the points: greedy farthest-point choice among the hull's vertices
// (coordinates kept apart so that the distance pass vectorises).
std::vector<KitVec3> ReduceToLimit(const std::vector<KitVec3>& vertices, std::uint32_t limit)
{
    const std::size_t n = vertices.size();
    std::vector<float> xs(n), ys(n), zs(n), nearest(n);
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        xs[i] = vertices[i].x;
        ys[i] = vertices[i].y;
        zs[i] = vertices[i].z;
        cx += xs[i];
        cy += ys[i];
        cz += zs[i];
    }
    cx /= float(n);
    cy /= float(n);
    cz /= float(n);
    std::size_t pick = 0;
    float best = -1.0f;
    // The first pick is the point farthest from the mean. The distances start near the largest
    // float, so the first pass below replaces them.
    for (std::size_t i = 0; i < n; ++i)
    {
        const float d =
            (xs[i] - cx) * (xs[i] - cx) + (ys[i] - cy) * (ys[i] - cy) + (zs[i] - cz) * (zs[i] - cz);
        if (d > best)
        {
            best = d;
            pick = i;
        }
        nearest[i] = 3.0e38f;
    }
    std::vector<KitVec3> chosen;
    chosen.reserve(limit);
    while (chosen.size() < limit)
    {
        chosen.push_back(vertices[pick]);
        const float px = xs[pick], py = ys[pick], pz = zs[pick];
        for (std::size_t i = 0; i < n; ++i)
        {
            const float dx = xs[i] - px, dy = ys[i] - py, dz = zs[i] - pz;
            // Holds the squared distance to the closest point chosen so far, so only the newest
            // pick needs comparing. For points at x = 0, 1 and 10 the first pick is 10, giving
            // 100, 81 and 0; the next is 0, giving 0, 1 and 0; the last is 1.
            nearest[i] = std::min(nearest[i], dx * dx + dy * dy + dz * dz);
        }
        // The farthest distance over eight independent lanes (no chain of compares), then its
        // first point: the point a max_element would give.
        float lanes[8] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
        {
            for (std::size_t k = 0; k < 8; ++k)
            {
                lanes[k] = lanes[k] < nearest[i + k] ? nearest[i + k] : lanes[k];
            }
        }
        float farthest = -1.0f;
        // Handles the last n % 8 points, which do not fill a block of lanes.
        for (; i < n; ++i)
        {
            farthest = std::max(farthest, nearest[i]);
        }
        for (const float lane : lanes)
        {
            farthest = std::max(farthest, lane);
        }
        // Zero means that each point coincides with a chosen one, so the result can be shorter
        // than the limit.
        if (farthest <= 0.0f)
        {
            break;
        }
        // Exact float comparison works here because farthest is a copy of one of these values. On
        // a tie the lowest index wins, which keeps the choice repeatable.
        pick = std::size_t(std::find(nearest.begin(), nearest.end(), farthest) - nearest.begin());
    }
    return chosen;
}

// A tetrahedron, with 4 vertices and 4 faces, is the smallest solid. The test uses faceCount
// because the faces vector stays empty for a hull over the limit.
bool IsSolid(const HullResult& hull)
{
    return hull.vertices.size() >= 4 && hull.faceCount >= 4;
}

// Thickens a flat point set by `skin` along its plane's normal (inflation of a flat mesh).
std::vector<KitVec3> Thicken(const std::vector<KitVec3>& points, float skin)
{
    KitVec3 normal{0, 0, 0};
    // Tries further points until one forms a triangle with the first two that is not nearly
    // degenerate, since collinear points give no usable normal.
    for (std::size_t i = 2; i < points.size() && Dot(normal, normal) < 1e-12f; ++i)
    {
        normal = Cross(Sub(points[1], points[0]), Sub(points[i], points[0]));
    }
    const float length = std::sqrt(Dot(normal, normal));
    // A zero normal gives an empty set, which ComputeHull() turns into an empty hull and
    // BuildHull() then rejects.
    if (length <= 0.0f)
    {
        return {};
    }
    // The normal is scaled to the skin and each point is moved both ways, so a skin of 0.01 gives
    // a slab 0.02 thick with twice the points.
    normal = {normal.x / length * skin, normal.y / length * skin, normal.z / length * skin};
    std::vector<KitVec3> out;
    for (const KitVec3& p : points)
    {
        out.push_back({p.x + normal.x, p.y + normal.y, p.z + normal.z});
        out.push_back({p.x - normal.x, p.y - normal.y, p.z - normal.z});
    }
    return out;
}

// Computes the hull, thickens it if it is flat and inflation was asked for, reduces it if it has
// too many vertices, then writes planes and index loops. The order matters: thickening can add
// vertices, so the limit is applied after it.
bool BuildHull(const KitConvexMeshDesc& desc, float skinWidth, CookedHull& out)
{
    std::vector<KitVec3> points;
    if (!ValidData(desc.points, sizeof(KitVec3)) || desc.points.count < 3 || !ReadPoints(desc.points, points))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "cookConvexMesh: needs at least 3 finite points");
        return false;
    }
    if ((desc.flags & kComputeConvex) == 0 && desc.points.count > kMaxHullVertices)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "cookConvexMesh: more than %u points without hull computation", kMaxHullVertices);
        return false;
    }
    const bool inflate = (desc.flags & kInflateConvex) != 0;
    // The lower bound of 4 matches what IsSolid() demands: a vertexLimit of 0 becomes 4.
    const std::uint32_t limit = std::clamp<std::uint32_t>(desc.vertexLimit, 4, kMaxHullVertices);
    HullResult hull = ComputeHull(points, limit);
    if (!IsSolid(hull) && inflate && hull.vertices.size() >= 3)
    {
        // The floor of 1e-4 gives the slab some thickness even when the skin width is zero.
        hull = ComputeHull(Thicken(hull.vertices, std::max(skinWidth, 1e-4f)), limit);
    }
    if (hull.vertices.size() > limit)
    {
        // At most limit points go in, so the hull cannot exceed it and the faces are taken without
        // a faceLimit.
        hull = ComputeHull(ReduceToLimit(hull.vertices, limit));
    }
    if (!IsSolid(hull) || hull.vertices.size() > limit)
    {
        KIT_REPORT(KitErrorCode::kInternalError, "cookConvexMesh: the points give no solid hull");
        return false;
    }
    out.vertices = hull.vertices;
    for (const std::vector<std::uint32_t>& face : hull.faces)
    {
        KitHullPolygon polygon;
        KitVec3 normal{0, 0, 0};
        for (std::size_t i = 0; i < face.size(); ++i)
        {
            const KitVec3& a = hull.vertices[face[i]];
            const KitVec3& b = hull.vertices[face[(i + 1) % face.size()]];
            // Sums a term for each edge, so the normal does not depend on three particular
            // corners, which might be collinear. The unit square (0,0), (1,0), (1,1), (0,1) in the
            // XY plane sums to (0, 0, 2): twice the area, pointing to +Z for counterclockwise
            // order.
            normal = {normal.x + (a.y - b.y) * (a.z + b.z), normal.y + (a.z - b.z) * (a.x + b.x),
                      normal.z + (a.x - b.x) * (a.y + b.y)};
        }
        const float length = std::sqrt(Dot(normal, normal));
        if (length > 0.0f)
        {
            normal = {normal.x / length, normal.y / length, normal.z / length};
        }
        polygon.plane[0] = normal.x;
        polygon.plane[1] = normal.y;
        polygon.plane[2] = normal.z;
        // Chosen so that dot(normal, p) + plane[3] is 0 on the face: a face at x = 2 with normal
        // +X gets -2.
        polygon.plane[3] = -Dot(normal, hull.vertices[face[0]]);
        polygon.vertexCount = std::uint16_t(face.size());
        // Must be read before this face's indices are appended, as it marks where they begin.
        polygon.indexBase = std::uint16_t(out.indices.size());
        for (std::uint32_t index : face)
        {
            // The indices are stored as bytes, which relies on kMaxHullVertices keeping each index
            // within 8 bits.
            out.indices.push_back(std::uint8_t(index));
        }
        out.polygons.push_back(polygon);
    }
    return true;
}

// Compares the bits of the coordinates, so only exact duplicates merge; there is no tolerance, and
// 0.0 and -0.0 stay apart. Three floats leave no padding that could disturb memcmp.
struct PointKey
{
    float x, y, z;
    bool operator==(const PointKey& o) const { return std::memcmp(this, &o, sizeof(PointKey)) == 0; }
};

struct PointHash
{
    std::size_t operator()(const PointKey& k) const
    {
        std::uint32_t w[3];
        std::memcpy(w, &k, sizeof(w));
        // Hashes the same bits that PointKey compares, so equal keys get equal hashes. The
        // separate multipliers keep points with swapped coordinates from colliding as a rule.
        return std::size_t(w[0]) * 73856093u ^ std::size_t(w[1]) * 19349663u ^ std::size_t(w[2]) * 83492791u;
    }
};

// Reads and checks the indices, merges equal points unless cleaning is disabled, then rewrites the
// triangles through vertexMap. Without cleaning the map is the identity and each triangle is kept.
bool BuildTriangles(const KitTriangleMeshDesc& desc, const KitCookingParams& params, CookedTriangles& out)
{
    const bool small = (desc.flags & k16BitIndices) != 0;
    const std::uint32_t indexSize = small ? 2 : 4;
    std::vector<KitVec3> points;
    // ReadPoints() comes last because it allocates by the count, which the earlier tests have
    // bounded by then.
    if (!ValidData(desc.points, sizeof(KitVec3)) || !ValidData(desc.triangles, 3 * indexSize) ||
        desc.points.count > kMaxCookedVertices || desc.triangles.count > kMaxCookedTriangles ||
        !ReadPoints(desc.points, points))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "cookTriangleMesh: needs finite points and triangles");
        return false;
    }
    std::vector<std::uint32_t> indices(std::size_t(desc.triangles.count) * 3);
    const auto* base = static_cast<const std::uint8_t*>(desc.triangles.data);
    for (std::uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const std::uint8_t* at = base + std::size_t(t) * desc.triangles.stride + k * indexSize;
            std::uint32_t value = 0;
            if (small)
            {
                std::uint16_t v16;
                std::memcpy(&v16, at, 2);
                value = v16;
            }
            else
            {
                std::memcpy(&value, at, 4);
            }
            // An index out of range fails the whole mesh instead of dropping one triangle, and the
            // check comes before the index is used on vertexMap.
            if (value >= desc.points.count)
            {
                KIT_REPORT(KitErrorCode::kInvalidParameter,
                           "cookTriangleMesh: triangle %u indexes past the points", t);
                return false;
            }
            indices[std::size_t(t) * 3 + k] = value;
        }
        if ((desc.flags & kFlipNormals) != 0)
        {
            // Swapping two corners reverses the winding and so the normal: (0, 1, 2) becomes (0,
            // 2, 1).
            std::swap(indices[std::size_t(t) * 3 + 1], indices[std::size_t(t) * 3 + 2]);
        }
    }
    const bool clean = (params.meshPreprocessParams & kDisableCleanMesh) == 0;
    std::vector<std::uint32_t> vertexMap(points.size());
    if (clean)
    {
        std::unordered_map<PointKey, std::uint32_t, PointHash> seen;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // emplace offers the next free index but keeps the existing entry for a known point,
            // so points A, B, A map to 0, 1, 0.
            auto [at, added] = seen.emplace(PointKey{points[i].x, points[i].y, points[i].z},
                                            std::uint32_t(out.vertices.size()));
            if (added)
            {
                out.vertices.push_back(points[i]);
            }
            vertexMap[i] = at->second;
        }
    }
    else
    {
        out.vertices = points;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            vertexMap[i] = std::uint32_t(i);
        }
    }
    for (std::uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        const std::uint32_t a = vertexMap[indices[std::size_t(t) * 3]];
        const std::uint32_t b = vertexMap[indices[std::size_t(t) * 3 + 1]];
        const std::uint32_t c = vertexMap[indices[std::size_t(t) * 3 + 2]];
        if (clean)
        {
            const KitVec3 n =
                Cross(Sub(out.vertices[b], out.vertices[a]), Sub(out.vertices[c], out.vertices[a]));
            // Merging can make two corners the same, and three distinct corners on one line have
            // no area; both kinds are dropped. Their vertices stay in out.vertices.
            if (a == b || b == c || a == c || Dot(n, n) <= 0.0f)
            {
                continue;
            }
        }
        out.indices.insert(out.indices.end(), {a, b, c});
        // Records which input triangle each kept one came from: if triangle 1 of 0, 1, 2 is
        // dropped, remap is {0, 2}.
        out.remap.push_back(t);
    }
    if (out.indices.empty() || out.vertices.size() < 3)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "cookTriangleMesh: no triangle is left after cleaning");
        return false;
    }
    return true;
}
} // namespace

KitCooking* KitCreateCooking(std::uint32_t version, KitFoundation& foundation, const KitCookingParams& params)
{
    if (version != kKitVersion)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitCreateCooking: version 0x%08X does not match the kit's 0x%08X", version, kKitVersion);
        return nullptr;
    }
    // Compares addresses, so a foundation that has been released is refused as well.
    if (&foundation != GetKitFoundation())
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitCreateCooking: the foundation is not the live one");
        return nullptr;
    }
    return KitNew<KitCooking>(params);
}

void KitCooking::release()
{
    KitDelete(this);
}

bool KitCooking::cookConvexMesh(const KitConvexMeshDesc& desc, KitOutputStream& stream) const
{
    CookedHull hull;
    // The short circuit leaves the stream untouched when the hull cannot be built.
    return BuildHull(desc, params.skinWidth, hull) && WriteCookedHull(hull, stream);
}

bool KitCooking::cookTriangleMesh(const KitTriangleMeshDesc& desc, KitOutputStream& stream) const
{
    CookedTriangles mesh;
    return BuildTriangles(desc, params, mesh) && WriteCookedTriangles(mesh, stream);
}

KitTriangleMesh* KitCooking::createTriangleMesh(const KitTriangleMeshDesc& desc, KitPhysics& insertion) const
{
    CookedTriangles mesh;
    if (!BuildTriangles(desc, params, mesh))
    {
        return nullptr;
    }
    // Builds the mesh straight from the cleaned arrays, without passing through the cooked bytes.
    // The arrays are moved, so mesh must not be read afterwards.
    KitTriangleMesh* result =
        KitNew<KitTriangleMesh>(std::move(mesh.vertices), std::move(mesh.indices), std::move(mesh.remap));
    if (result != nullptr)
    {
        // The physics object is told only about a mesh that was really created.
        insertion.onMeshCreated();
    }
    return result;
}

} // namespace PhysicsKit
