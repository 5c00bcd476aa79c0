/*
 * Computes the shading data of a mesh: face normals, face tangent frames, per-vertex normals,
 * normals smoothed across shared groups, and per-vertex tangents. The array forms of
 * CalculateNormals, SmoothNormals and TangentsOf check indexes first and then run the matching
 * compilepasses function, while the EditableMesh forms pass the mesh's own arrays on. Order
 * matters: UnitNormals gives the normals, Smooth rewrites them in place, and Tangents fits each
 * tangent to the normal it receives, so smoothing after the tangents would leave them fitted to
 * the old normals.
 */
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Compile/MeshCompilerPasses.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";
// The length at or below which the engine's orthonormalisation falls back to a fixed direction.
constexpr float kOrthoNormalizeThreshold = 1e-5f;

template <class T>
const T& At(std::span<const T> values, std::int64_t position)
{
    // The sign is tested before the cast, because a negative position converted to std::size_t
    // becomes a huge number rather than staying negative.
    if (position < 0 || static_cast<std::size_t>(position) >= values.size())
        RaiseIndexError(kIndexMessage);
    return values[static_cast<std::size_t>(position)];
}

void CheckIndexes(std::span<const std::int32_t> indexes, std::size_t count)
{
    // The count is one past the last valid index, so with a count of 0 the first index met raises,
    // while an empty list passes.
    for (const std::int32_t index : indexes)
        if (index < 0 || static_cast<std::size_t>(index) >= count)
            RaiseIndexError(kIndexMessage);
}

std::span<const std::int32_t> IndexesOf(const MeshFace& face)
{
    const IndexArray& indexes = face.Indexes();
    // A face without an index array reads as an empty one, so callers loop zero times or fail
    // their length test instead of dereferencing null. The span only borrows the storage and must
    // not outlive it.
    if (indexes == nullptr)
        return {};
    return *indexes;
}

// The tangent (sdir) and bitangent (tdir) directions of one triangle; false when its UVs span no
// area, so the triangle has no tangent direction.
bool TriangleDirections(Vector3 p0, Vector3 p1, Vector3 p2, Vector2 w0, Vector2 w1, Vector2 w2, Vector3& sdir,
                        Vector3& tdir)
{
    // Solves e1 = s1 * sdir + t1 * tdir and e2 = s2 * sdir + t2 * tdir for the two directions.
    // With p0 (0,0,0), p1 (2,0,0), p2 (0,2,0) and UVs (0,0), (1,0), (0,1) the determinant is 1,
    // sdir is (2,0,0) and tdir is (0,2,0). If the second UV is (-1,0) instead, the determinant is
    // -1 and sdir turns to (-2,0,0) while tdir stays, which is how mirrored UVs show up later as a
    // negative handedness.
    const Vector3 e1 = p1 - p0;
    const Vector3 e2 = p2 - p0;
    const float s1 = w1.x - w0.x;
    const float s2 = w2.x - w0.x;
    const float t1 = w1.y - w0.y;
    const float t2 = w2.y - w0.y;
    const float determinant = s1 * t2 - s2 * t1;
    if (determinant == 0.0f || !std::isfinite(determinant))
        return false;
    const float r = 1.0f / determinant;
    // A determinant can be nonzero and still too small to invert: 1 / 1e-39 exceeds the float
    // range and gives infinity.
    if (!std::isfinite(r))
        return false;
    sdir = (e1 * t2 - e2 * t1) * r;
    tdir = (e2 * s1 - e1 * s2) * r;
    // A value times zero is zero exactly when the value is finite, so one comparison covers all six
    // components (an infinity or NaN among them makes the sum NaN).
    const float zeroWhenFinite = sdir.x * 0.0f + sdir.y * 0.0f + sdir.z * 0.0f + tdir.x * 0.0f +
                                 tdir.y * 0.0f + tdir.z * 0.0f;
    return zeroWhenFinite == 0.0f;
}

template <class T>
std::span<const T> ArraySpan(scripting::Array* array)
{
    // A null managed array becomes an empty span. The caller must name the array's real element
    // type, since the data is reinterpreted as T without a check.
    if (array == nullptr)
        return {};
    return std::span<const T>(scripting::ArrayData<T>(array), scripting::ArrayLength(array));
}
} // namespace

MeshCompiler::Vector3 MeshCompiler::FaceNormal(std::span<const Vector3> positions, MeshFace& face)
{
    const std::span<const std::int32_t> idx = IndexesOf(face);
    if (idx.size() < 3)
        RaiseIndexError(kIndexMessage);
    const Vector3 first =
        GeometryMath::TriangleNormal(At(positions, idx[0]), At(positions, idx[1]), At(positions, idx[2]));
    // Up to seven indexes the first triangle decides, so a quad of two triangles (6 indexes) uses
    // only its first half. From three whole triangles (9 indexes) on, a plane is fitted to the
    // distinct vertices instead.
    if (idx.size() < 8)
        return first;
    const RazezAraruz::Plane plane = GeometryMath::FindBestPlane(positions, face.DistinctIndexes());
    const Vector3 normal = plane.get_normal();
    // A fitted plane may face either way, so its normal is turned to the side of the first
    // triangle's normal, which carries the winding.
    return Vector3::Dot(normal, first) < 0.0f ? -normal : normal;
}

MeshCompiler::Vector3 MeshCompiler::FaceNormal(EditableMesh& mesh, MeshFace& face)
{
    return FaceNormal(mesh.Positions(), face);
}

void MeshCompiler::FaceTangentFrame(std::span<const Vector3> positions, std::span<const Vector2> uvs,
                                    MeshFace& face, Vector3& normal, Vector3& tangent, Vector3& bitangent)
{
    const std::span<const std::int32_t> idx = IndexesOf(face);
    if (idx.size() < 3)
    {
        RazezAraruz::Debug::LogWarning(
            reinterpret_cast<scripting::Object*>(scripting::StringNew(kShortFaceTangentWarning)));
        // The outputs are zeroed so that a caller that ignores the warning does not read stale
        // vectors.
        normal = tangent = bitangent = Vector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const Vector3 n = FaceNormal(positions, face);
    Vector3 sdir{0.0f, 0.0f, 0.0f};
    Vector3 tdir{0.0f, 0.0f, 0.0f};
    // The tangent directions come from the first triangle alone, even when the normal came from a
    // fitted plane. Without a UV area both directions are zero, and the orthonormalisation below
    // has to supply the tangent.
    if (!TriangleDirections(At(positions, idx[0]), At(positions, idx[1]), At(positions, idx[2]),
                            At(uvs, idx[0]), At(uvs, idx[1]), At(uvs, idx[2]), sdir, tdir))
        sdir = tdir = Vector3{0.0f, 0.0f, 0.0f};
    // Works on copies because OrthoNormalize changes both arguments, and the normal handed back is
    // the one FaceNormal returned.
    Vector3 nn = n;
    Vector3 tt = sdir;
    RazezAraruz::math::OrthoNormalize(nn, tt);
    // The handedness is folded into the tangent here, as this form has no fourth component to hold
    // it. With normal (0,0,1), sdir (1,0,0) and tdir (0,-1,0), the cross product is (0,1,0), so w
    // is -1, the tangent becomes (-1,0,0) and the bitangent (0,-1,0), on the same side as tdir.
    const float w = Vector3::Dot(Vector3::Cross(nn, tt), tdir) < 0.0f ? -1.0f : 1.0f;
    normal = n;
    tangent = tt * w;
    bitangent = Vector3::Cross(n, tangent);
}

void MeshCompiler::FaceTangentFrame(EditableMesh& mesh, MeshFace& face, Vector3& normal, Vector3& tangent,
                                    Vector3& bitangent)
{
    FaceTangentFrame(mesh.Positions(), mesh.Data().uv0, face, normal, tangent, bitangent);
}

std::vector<MeshCompiler::Vector3> MeshCompiler::CalculateNormals(std::span<const Vector3> positions,
                                                                  std::span<const MeshFace> faces)
{
    // The pass indexes the positions without bounds checks, so each face is checked before it
    // starts.
    for (const MeshFace& face : faces)
        CheckIndexes(IndexesOf(face), positions.size());
    return compilepasses::UnitNormals(positions, faces);
}

std::vector<RazezAraruz::Vector3> compilepasses::UnitNormals(std::span<const RazezAraruz::Vector3> positions,
                                                             std::span<const MeshFace> faces)
{
    std::vector<Vector3> sums(positions.size(), Vector3{0.0f, 0.0f, 0.0f});
    for (const MeshFace& face : faces)
    {
        const std::span<const std::int32_t> idx = IndexesOf(face);
        // Writing the test as i + 2 < size avoids unsigned underflow on short lists and drops an
        // incomplete last triangle: with 7 indexes it visits 0 and 3 only.
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        {
            const auto a = static_cast<std::size_t>(idx[i]);
            const auto b = static_cast<std::size_t>(idx[i + 1]);
            const auto c = static_cast<std::size_t>(idx[i + 2]);
            const Vector3 tn = GeometryMath::TriangleNormal(positions[a], positions[b], positions[c]);
            // Triangles blend only where they use the same vertex index. Vertices at one position
            // with different indexes keep separate sums until Smooth joins them through their
            // shared group.
            sums[a] = sums[a] + tn;
            sums[b] = sums[b] + tn;
            sums[c] = sums[c] + tn;
        }
    }
    for (Vector3& sum : sums)
        sum = Vector3::Normalize(sum);
    return sums;
}

std::vector<MeshCompiler::Vector3> MeshCompiler::CalculateNormals(EditableMesh& mesh)
{
    return CalculateNormals(mesh.Positions(), mesh.Faces());
}

void MeshCompiler::SmoothNormals(std::int32_t vertexCount, std::span<MeshFace> faces,
                                 const GroupArray& groups, std::vector<Vector3>& normals)
{
    // A negative count is treated as 0, so the first index found in a face or group then raises
    // instead of the count wrapping to a huge size.
    const std::size_t n = vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0;
    for (MeshFace& face : faces)
        if (face.Indexes() != nullptr)
            CheckIndexes(face.DistinctIndexes(), n);
    // Every vertex of a shared group must name a vertex and a normal before any normal is rewritten.
    for (const SharedVertexGroup& group : groups)
        CheckIndexes(group.Indices(), std::min(n, normals.size()));
    compilepasses::Smooth(n, faces, groups, normals);
}

void compilepasses::Smooth(std::size_t n, std::span<MeshFace> faces, const GroupArray& groups,
                           std::vector<RazezAraruz::Vector3>& normals)
{
    // Holds one smoothing value per vertex. A vertex used by several faces keeps the value of the
    // last one in face order, and a vertex that no face uses keeps 0.
    std::vector<std::int32_t> smoothing(n, 0);
    for (MeshFace& face : faces)
    {
        if (face.Indexes() == nullptr)
            continue;
        for (const std::int32_t v : face.DistinctIndexes())
            smoothing[static_cast<std::size_t>(v)] = face.SmoothGroup();
    }

    // The sums of one shared group, one entry per distinct smoothing value met in it.
    struct Sum
    {
        std::int32_t group;
        Vector3 sum;
    };
    std::vector<Sum> sums;
    for (const SharedVertexGroup& group : groups)
    {
        sums.clear();
        // The first walk only reads the normals and adds them up per smoothing value. Members with
        // normals (1,0,0) and (0,1,0) and the same value end with about (0.707,0.707,0), while
        // members with another value in the same shared group get their own sum.
        for (const std::int32_t v : group.Indices())
        {
            const std::int32_t g = smoothing[static_cast<std::size_t>(v)];
            if (!MeshCompiler::IsSmoothingGroup(g))
                continue;
            Sum* entry = nullptr;
            for (Sum& s : sums)
                if (s.group == g)
                    entry = &s;
            // The pointer is good for this step only, since adding an entry can move the vector's
            // storage; that is why it is looked up again for each vertex.
            if (entry == nullptr)
                entry = &sums.emplace_back(Sum{g, Vector3{0.0f, 0.0f, 0.0f}});
            entry->sum = entry->sum + normals[static_cast<std::size_t>(v)];
        }
        if (sums.empty())
            continue;
        for (Sum& s : sums)
            s.sum = Vector3::Normalize(s.sum);
        // The second walk writes after the sums are complete. Writing during the first would feed
        // already averaged normals into the sums of later members.
        for (const std::int32_t v : group.Indices())
        {
            const std::int32_t g = smoothing[static_cast<std::size_t>(v)];
            if (!MeshCompiler::IsSmoothingGroup(g))
                continue;
            for (const Sum& s : sums)
                if (s.group == g)
                    normals[static_cast<std::size_t>(v)] = s.sum;
        }
    }
}

void MeshCompiler::SmoothNormals(EditableMesh& mesh, std::vector<Vector3>& normals)
{
    SmoothNormals(static_cast<std::int32_t>(mesh.Positions().size()), mesh.Faces(), mesh.SharedVertices(),
                  normals);
}

std::vector<MeshCompiler::Vector4> MeshCompiler::TangentsOf(std::span<const std::int32_t> triangles,
                                                            std::span<const Vector3> vertices,
                                                            std::span<const Vector2> uvs,
                                                            std::span<const Vector3> normals)
{
    CheckIndexes(triangles, std::min(vertices.size(), uvs.size()));
    // Normals are read for each vertex, not just for those the triangles name, so their number is
    // compared with the vertex count.
    if (normals.size() < vertices.size())
        RaiseIndexError(kIndexMessage);
    return compilepasses::Tangents(triangles, vertices, uvs, normals);
}

std::vector<RazezAraruz::Vector4> compilepasses::Tangents(std::span<const std::int32_t> triangles,
                                                          std::span<const RazezAraruz::Vector3> vertices,
                                                          std::span<const RazezAraruz::Vector2> uvs,
                                                          std::span<const RazezAraruz::Vector3> normals)
{
    const std::size_t n = vertices.size();
    std::vector<Vector3> tan1(n, Vector3{0.0f, 0.0f, 0.0f});
    std::vector<Vector3> tan2(n, Vector3{0.0f, 0.0f, 0.0f});
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const auto i1 = static_cast<std::size_t>(triangles[i]);
        const auto i2 = static_cast<std::size_t>(triangles[i + 1]);
        const auto i3 = static_cast<std::size_t>(triangles[i + 2]);
        Vector3 sdir{};
        Vector3 tdir{};
        if (!TriangleDirections(vertices[i1], vertices[i2], vertices[i3], uvs[i1], uvs[i2], uvs[i3], sdir,
                                tdir))
            continue;
        // The directions are added at their full length, not normalised, so triangles with longer
        // directions pull the shared vertex's tangent further towards their own.
        for (const std::size_t k : {i1, i2, i3})
        {
            tan1[k] = tan1[k] + sdir;
            tan2[k] = tan2[k] + tdir;
        }
    }
    std::vector<Vector4> tangents(n);
    for (std::size_t a = 0; a < n; ++a)
    {
        Vector3 nn = normals[a];
        Vector3 tt = tan1[a];
        // The engine's orthonormalisation, written out for the usual case (both lengths above its
        // threshold); a zero normal or a tangent along the normal takes the engine's own fallback.
        // Normals from the compile are unit already; those are used as they stand (dividing by a
        // length within 1e-6 of 1 would change them by less than a rounding step).
        const float normalSquared = Vector3::Dot(nn, nn);
        const bool alreadyUnit = std::fabs(normalSquared - 1.0f) < 1e-6f;
        const float normalLength = alreadyUnit ? 1.0f : std::sqrt(normalSquared);
        const Vector3 unit =
            !alreadyUnit && normalLength > kOrthoNormalizeThreshold ? nn * (1.0f / normalLength) : nn;
        // Removes the part of the tangent that runs along the normal. With unit (0,0,1) and tt
        // (3,0,4) the dot product is 4, which leaves (3,0,0) and, after division by its length 3,
        // the tangent (1,0,0).
        const Vector3 along = tt - unit * Vector3::Dot(unit, tt);
        const float alongLength = along.get_magnitude();
        if (normalLength > kOrthoNormalizeThreshold && alongLength > kOrthoNormalizeThreshold)
        {
            nn = unit;
            tt = along * (1.0f / alongLength);
        }
        else
            RazezAraruz::math::OrthoNormalize(nn, tt);
        // Records whether the summed bitangent lies against cross(normal, tangent), as it does
        // with mirrored UVs. A vertex without a usable triangle has a zero sum, so the dot product
        // is 0 and w is 1.
        const float w = Vector3::Dot(Vector3::Cross(nn, tt), tan2[a]) < 0.0f ? -1.0f : 1.0f;
        tangents[a] = Vector4{tt.x, tt.y, tt.z, w};
    }
    return tangents;
}

void MeshCompiler::GenerateTangents(RazezAraruz::Mesh* mesh)
{
    if (mesh == nullptr)
        RaiseMissingObject();
    scripting::Array* triangles = mesh->get_triangles();
    scripting::Array* vertices = mesh->get_vertices();
    scripting::Array* uvs = mesh->get_uv();
    scripting::Array* normals = mesh->get_normals();
    // With missing UVs the first triangle index raises in TangentsOf, because the limit is the
    // smaller of the vertex and UV counts. Missing normals raise as soon as there is a vertex.
    const std::vector<Vector4> tangents =
        TangentsOf(ArraySpan<std::int32_t>(triangles), ArraySpan<Vector3>(vertices), ArraySpan<Vector2>(uvs),
                   ArraySpan<Vector3>(normals));
    // The mesh takes a managed array, so the result is copied into one of the same length, filled
    // before it is handed over.
    scripting::Array* out =
        scripting::collections::NewStorage(scripting::ManagedClassOf<Vector4>::Get(), tangents.size());
    std::copy(tangents.begin(), tangents.end(), scripting::ArrayData<Vector4>(out));
    mesh->set_tangents(out);
}
} // namespace ZuvEvovado
