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

// A height field's samples as its creator gives them: rows x columns 16-bit heights, row-major (the
// sample of row r and column c at r * columns + c), at least 2 x 2 and at most 4096 x 4096.
struct KitHeightFieldDesc
{
    std::uint32_t nbRows = 0;
    std::uint32_t nbColumns = 0;
    const std::int16_t* samples = nullptr;
};

// A height field: row r lies at local x = r, column c at local z = c and the sample's value is the
// height (local y), each scaled by the shape's geometry; the grid's cells are split into two
// triangles each. Reference counted like the meshes.
class KitHeightField : public KitRefCounted
{
public:
    std::uint32_t getNbRows() const { return rows; }
    std::uint32_t getNbColumns() const { return columns; }
    std::int16_t getSample(std::uint32_t row, std::uint32_t column) const
    {
        return samples[row * columns + column];
    }
    std::int16_t getMinHeight() const { return minHeight; }
    std::int16_t getMaxHeight() const { return maxHeight; }
    // The samples as floats, column-major (row r of column c at c * rows + r) for the kit's shapes.
    const std::vector<float>& columnMajorHeights() const { return heights; }

    KitHeightField(std::uint32_t nbRows, std::uint32_t nbColumns, std::vector<std::int16_t> values);

protected:
    void destroy() override;

private:
    std::uint32_t rows;
    std::uint32_t columns;
    std::vector<std::int16_t> samples;
    std::vector<float> heights;
    std::int16_t minHeight = 0;
    std::int16_t maxHeight = 0;
};

} // namespace PhysicsKit
