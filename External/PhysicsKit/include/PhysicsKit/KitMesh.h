#pragma once

// Cooked meshes: a convex hull (at most 256 vertices, polygons with their planes) and a triangle
// mesh (vertices, 32-bit triangles and the remap table from each kept triangle to the index of
// the triangle it came from). Both are reference counted: the creator holds one reference, each
// shape using the mesh holds one; `release` drops the creator's.

#include "PhysicsKit/KitTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PhysicsKit
{
struct KitMeshBullet;

struct KitHullPolygon
{
    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // normal (x, y, z) and d: n.p + d = 0 on the face
    std::uint16_t vertexCount = 0;
    std::uint16_t indexBase = 0;
};

class KitRefCounted
{
public:
    void acquireReference() { ++references; }
    std::uint32_t getReferenceCount() const { return references; }
    void release();

protected:
    virtual ~KitRefCounted() = default;
    virtual void destroy() = 0;

private:
    std::uint32_t references = 1;
};

class KitConvexMesh : public KitRefCounted
{
public:
    std::uint32_t getNbVertices() const { return static_cast<std::uint32_t>(vertices.size()); }
    const KitVec3* getVertices() const { return vertices.data(); }
    std::uint32_t getNbPolygons() const { return static_cast<std::uint32_t>(polygons.size()); }
    const KitHullPolygon& getPolygon(std::uint32_t index) const { return polygons[index]; }
    const std::uint8_t* getIndexBuffer() const { return indices.data(); }
    std::uint32_t getNbIndices() const { return static_cast<std::uint32_t>(indices.size()); }
    KitBounds3 getLocalBounds() const;

    KitConvexMesh(std::vector<KitVec3> hullVertices, std::vector<KitHullPolygon> hullPolygons,
                  std::vector<std::uint8_t> hullIndices);

protected:
    void destroy() override;

private:
    std::vector<KitVec3> vertices;
    std::vector<KitHullPolygon> polygons;
    std::vector<std::uint8_t> indices;
};

class KitTriangleMesh : public KitRefCounted
{
public:
    std::uint32_t getNbVertices() const { return static_cast<std::uint32_t>(vertices.size()); }
    const KitVec3* getVertices() const { return vertices.data(); }
    std::uint32_t getNbTriangles() const { return static_cast<std::uint32_t>(triangles.size() / 3); }
    const std::uint32_t* getTriangles() const { return triangles.data(); }
    const std::uint32_t* getTrianglesRemap() const { return remap.data(); }
    KitBounds3 getLocalBounds() const;
    // The kit's shared tree over the triangles (kit internal).
    KitMeshBullet& bullet() const { return *tree; }

    KitTriangleMesh(std::vector<KitVec3> meshVertices, std::vector<std::uint32_t> meshTriangles,
                    std::vector<std::uint32_t> meshRemap);
    ~KitTriangleMesh() override;

protected:
    void destroy() override;

private:
    std::vector<KitVec3> vertices;
    std::vector<std::uint32_t> triangles;
    std::vector<std::uint32_t> remap;
    std::unique_ptr<KitMeshBullet> tree;
};

} // namespace PhysicsKit
