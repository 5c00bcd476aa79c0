/*
 * Builds the handful of built-in meshes procedurally and hands them to the mesh maker at fixed
 * identifiers. MakeBuiltinMeshes walks the table from the header, BuildBuiltinMesh picks a
 * generator by resource name, and each generator fills vertex and index lists that MeshOf wraps
 * into a description with one sub-mesh. The closed shapes pass through WindOutwards, so their
 * index order need not be right by hand. Nothing is kept between calls.
 */
#include "Tools/PlayerDataBuilder/PlayerDataBuiltinMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace
{
using Point = std::array<float, 3>;

Point Sub(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Point Cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Point& a, const Point& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Point Normalized(const Point& p)
{
    const float length = std::sqrt(Dot(p, p));
    return {p[0] / length, p[1] / length, p[2] / length};
}

// Flips the triangles whose (b - a) x (c - a) points towards the centre of a convex mesh.
void WindOutwards(const std::vector<Point>& vertices, std::vector<uint32_t>& indices, const Point& centre)
{
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Point& a = vertices[indices[t]];
        const Point normal = Cross(Sub(vertices[indices[t + 1]], a), Sub(vertices[indices[t + 2]], a));
        if (Dot(normal, Sub(a, centre)) < 0.0f)
            std::swap(indices[t + 1], indices[t + 2]);
    }
}

// The name serves as path, name and error location at once, and the whole index list becomes a
// single sub-mesh. Normals and texture coordinates stay empty unless the caller adds them
// afterwards.
DescribedMesh MeshOf(const char* name, std::vector<Point> vertices, std::vector<uint32_t> indices)
{
    DescribedMesh mesh;
    mesh.path = name;
    mesh.name = name;
    mesh.where = name;
    mesh.vertices = std::move(vertices);
    DescribedSubMesh subMesh;
    subMesh.indices = std::move(indices);
    mesh.subMeshes.push_back(std::move(subMesh));
    return mesh;
}

DescribedMesh Cube()
{
    // Four vertices a face, with the face's normal and the face's square of texture coordinates.
    const Point axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Point> vertices;
    std::vector<Point> normals;
    std::vector<std::array<float, 2>> uv;
    std::vector<uint32_t> indices;
    for (const Point& n : axes)
    {
        // Two directions across the face.
        const Point u = std::fabs(n[1]) > 0.5f ? Point{1, 0, 0} : Point{0, 1, 0};
        // With n = (1, 0, 0), u is (0, 1, 0) and v comes out as (0, 0, 1), so the first corner is
        // (0.5, -0.5, -0.5) with texture coordinates (0, 0). u must not be parallel to n, or this
        // product would be zero; hence the other choice of u for the two y faces.
        const Point v = Cross(n, u);
        const uint32_t first = uint32_t(vertices.size());
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (const auto& c : corners)
        {
            vertices.push_back({n[0] * 0.5f + u[0] * c[0] + v[0] * c[1],
                                n[1] * 0.5f + u[1] * c[0] + v[1] * c[1],
                                n[2] * 0.5f + u[2] * c[0] + v[2] * c[1]});
            normals.push_back(n);
            uv.push_back({c[0] + 0.5f, c[1] + 0.5f});
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(first + i);
    }
    WindOutwards(vertices, indices, {0, 0, 0});
    DescribedMesh mesh = MeshOf("Cube", std::move(vertices), std::move(indices));
    mesh.normals = std::move(normals);
    mesh.uv[0] = std::move(uv);
    return mesh;
}

// The unit square in the xy plane about the origin, facing -z (towards a camera looking along +z),
// with texture coordinates 0 to 1 across it.
DescribedMesh Quad()
{
    std::vector<Point> vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    // The order is written out by hand: corners 0, 2, 1 give (1, 1, 0) x (1, 0, 0) = (0, 0, -1).
    // WindOutwards could not decide it, because a flat square through the origin has no inside.
    std::vector<uint32_t> indices = {0, 2, 1, 0, 3, 2};
    DescribedMesh mesh = MeshOf("Quad", std::move(vertices), std::move(indices));
    mesh.normals.assign(4, Point{0, 0, -1});
    mesh.uv[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return mesh;
}

// The unit icosahedron's twelve vertices and twenty faces.
void Icosahedron(std::vector<Point>& vertices, std::vector<uint32_t>& indices)
{
    const float g = (1.0f + std::sqrt(5.0f)) * 0.5f;
    vertices = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    for (Point& p : vertices)
        p = Normalized(p);
    indices = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
               4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
               6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
}

// Each triangle into four, the new vertices pushed out onto the unit sphere.
void Subdivide(std::vector<Point>& vertices, std::vector<uint32_t>& indices)
{
    // Maps an edge, smaller index first, to its middle vertex, so two triangles sharing an edge
    // share the new vertex too. Without it the mesh would split along every edge. The
    // icosahedron's 12 vertices and 20 faces become 42 and 80, then 162 and 320.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    auto middle = [&](uint32_t a, uint32_t b)
    {
        const auto key = std::minmax(a, b);
        const auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const Point& pa = vertices[a];
        const Point& pb = vertices[b];
        // pa and pb refer into the vector that grows here. The middle point is complete before
        // push_back can move the storage, and neither reference is used afterwards.
        vertices.push_back(Normalized({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]}));
        const uint32_t index = uint32_t(vertices.size() - 1);
        middles.emplace(key, index);
        return index;
    };
    std::vector<uint32_t> result;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        for (uint32_t i : {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca})
            result.push_back(i);
    }
    indices = std::move(result);
}

// Scales a mesh inscribed in the unit sphere out until its nearest face lies at distance 1.
void Circumscribe(std::vector<Point>& vertices, const std::vector<uint32_t>& indices)
{
    // The faces of an inscribed mesh lie inside the unit sphere, so 1 is an upper bound to start
    // from. For the plain icosahedron the nearest face is about 0.795 from the centre, which gives
    // a scale of about 1.2585.
    float nearest = 1.0f;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Point& a = vertices[indices[t]];
        const Point n = Normalized(Cross(Sub(vertices[indices[t + 1]], a), Sub(vertices[indices[t + 2]], a)));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    // A hair more, so that rounding never lets the sphere poke through.
    const float scale = 1.0001f / nearest;
    for (Point& p : vertices)
        p = {p[0] * scale, p[1] * scale, p[2] * scale};
}

DescribedMesh Sphere(const char* name, int subdivisions)
{
    std::vector<Point> vertices;
    std::vector<uint32_t> indices;
    Icosahedron(vertices, indices);
    for (int i = 0; i < subdivisions; ++i)
        Subdivide(vertices, indices);
    WindOutwards(vertices, indices, {0, 0, 0});
    // The normals are copied while the vertices still have length 1. Circumscribe must come after,
    // since it lengthens the vertices and they would no longer serve as unit normals.
    std::vector<Point> normals;
    for (const Point& p : vertices)
        normals.push_back(p);
    Circumscribe(vertices, indices);
    DescribedMesh mesh = MeshOf(name, std::move(vertices), std::move(indices));
    mesh.normals = std::move(normals);
    return mesh;
}

DescribedMesh Pyramid()
{
    // Vertex 0 is the apex. The centre given to WindOutwards cannot be the origin here: the four
    // side triangles start at the apex, so their offset from that centre would be zero and none
    // would ever be flipped.
    std::vector<Point> vertices = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 2, 3, 1, 3, 4};
    // The pyramid is convex: any inside point serves as the centre.
    WindOutwards(vertices, indices, {0, 0, 0.75f});
    return MeshOf("pyramid", std::move(vertices), std::move(indices));
}
} // namespace

bool BuildBuiltinMesh(const std::string& resourceName, DescribedMesh& out)
{
    if (resourceName == "Cube.fbx")
        out = Cube();
    else if (resourceName == "icosahedron.fbx")
        out = Sphere("icosahedron", 0);
    else if (resourceName == "icosphere.fbx")
        out = Sphere("icosphere", kIcosphereSubdivisions);
    else if (resourceName == "pyramid.fbx")
        out = Pyramid();
    else if (resourceName == "Quad.fbx")
        out = Quad();
    else
        return false;
    return true;
}

bool MakeBuiltinMeshes(const MakeFileObject& make, std::string& error)
{
    for (const PlayerDataBuiltinMesh& builtin : kPlayerDataBuiltinMeshes)
    {
        // Each mesh goes into a call of its own because each has its own identifier. A failure
        // stops the loop, and the meshes made before it stay made.
        std::vector<DescribedMesh> meshes(1);
        if (!BuildBuiltinMesh(builtin.resourceName, meshes[0]))
        {
            error = std::string(builtin.resourceName) + ": not a built-in mesh";
            return false;
        }
        std::vector<std::pair<std::string, int64_t>> listed;
        if (!MakeDescribedMeshes(meshes, make, builtin.pathID, listed, error))
            return false;
    }
    return true;
}
