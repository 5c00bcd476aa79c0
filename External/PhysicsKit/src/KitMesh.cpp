// Cooked meshes, their byte format and their creation from bytes.

#include "PhysicsKit/KitMesh.h"

#include "PhysicsKit/KitPhysics.h"
#include "src/KitInternal.h"
#include "src/KitMeshFormat.h"

#include <algorithm>
#include <cstring>

namespace PhysicsKit
{
// Writes cooked meshes as bytes, reads them back, and builds the reference-counted mesh and height
// field objects. Writing gathers the whole mesh in one buffer and hands it to the stream in one
// call. Reading goes through CookedReader, whose failure flag sticks, and checks counts before
// they size anything and vertex indices before a mesh object sees them. The create methods then
// move the arrays into the new object and tell the physics object; destroy, run when the last
// reference is released, tells it again before freeing the memory.
void KitRefCounted::release()
{
    if (references > 0 && --references == 0)
    {
        destroy();
    }
}

namespace
{
// No points give a zero box at the origin.
KitBounds3 BoundsOf(const std::vector<KitVec3>& points)
{
    KitBounds3 b{{0, 0, 0}, {0, 0, 0}};
    if (points.empty())
    {
        return b;
    }
    // Starts from a real point, since a zero start would pull the origin into the box: x values 2
    // and 5 must give 2..5, not 0..5.
    b.minimum = b.maximum = points.front();
    for (const KitVec3& p : points)
    {
        b.minimum = {std::min(b.minimum.x, p.x), std::min(b.minimum.y, p.y), std::min(b.minimum.z, p.z)};
        b.maximum = {std::max(b.maximum.x, p.x), std::max(b.maximum.y, p.y), std::max(b.maximum.z, p.z)};
    }
    return b;
}
} // namespace

KitConvexMesh::KitConvexMesh(std::vector<KitVec3> hullVertices, std::vector<KitHullPolygon> hullPolygons,
                             std::vector<std::uint8_t> hullIndices)
    : vertices(std::move(hullVertices)), polygons(std::move(hullPolygons)), indices(std::move(hullIndices))
{
}

KitBounds3 KitConvexMesh::getLocalBounds() const
{
    return BoundsOf(vertices);
}

void KitConvexMesh::destroy()
{
    // The physics object may be gone already, hence the test. KitDelete has to come last, as it
    // frees the memory this object lives in.
    if (KitPhysics* physics = GetKitPhysics())
    {
        physics->onMeshReleased();
    }
    KitDelete(this);
}

// Copies the mesh into arrays of Bullet's own types and builds the tree over them. At least one
// vertex and one triangle are needed, because the address of element 0 is taken below;
// ReadCookedTriangles ensures both.
KitTriangleMesh::KitTriangleMesh(std::vector<KitVec3> meshVertices, std::vector<std::uint32_t> meshTriangles,
                                 std::vector<std::uint32_t> meshRemap)
    : vertices(std::move(meshVertices)), triangles(std::move(meshTriangles)), remap(std::move(meshRemap)),
      tree(std::make_unique<KitMeshBullet>())
{
    KitMeshBullet& b = *tree;
    // The body uses the members, as the parameters have been moved from. At the largest cooked
    // size this is 3 * 16777216 = 50331648 elements, which fits an int.
    b.positions.resize(int(vertices.size() * 3));
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        b.positions[int(3 * i)] = vertices[i].x;
        b.positions[int(3 * i + 1)] = vertices[i].y;
        b.positions[int(3 * i + 2)] = vertices[i].z;
    }
    b.indices.resize(int(triangles.size()));
    for (std::size_t i = 0; i < triangles.size(); ++i)
    {
        b.indices[int(i)] = int(triangles[i]);
    }
    // Bullet keeps these pointers and does not copy the data, so both arrays must be filled first
    // and must not be resized while the tree lives. The strides are one triangle of three ints and
    // one vertex of three scalars.
    b.vertexArray = std::make_unique<btTriangleIndexVertexArray>(int(triangles.size() / 3), &b.indices[0],
                                                                 int(3 * sizeof(int)), int(vertices.size()),
                                                                 &b.positions[0], int(3 * sizeof(btScalar)));
    // The flags ask for quantized bounds in the tree and for building it at once.
    b.tree = std::make_unique<btBvhTriangleMeshShape>(b.vertexArray.get(), true, true);
}

// Defined here, where KitMeshBullet is a complete type, which destroying the owned tree needs.
KitTriangleMesh::~KitTriangleMesh() = default;

KitBounds3 KitTriangleMesh::getLocalBounds() const
{
    return BoundsOf(vertices);
}

void KitTriangleMesh::destroy()
{
    if (KitPhysics* physics = GetKitPhysics())
    {
        physics->onMeshReleased();
    }
    KitDelete(this);
}

namespace
{
// Low byte first whatever the host's byte order, as CookedReader::u32 expects: 0x01020304 is
// stored as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(std::uint8_t(v >> (8 * i)));
    }
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void PutF32(std::vector<std::uint8_t>& out, float f)
{
    // Stores the bit pattern; a plain cast would convert the value and lose the fraction. 1.0f
    // goes out as 00 00 80 3F.
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

void PutHeader(std::vector<std::uint8_t>& out, std::uint32_t kind)
{
    out.insert(out.end(), kCookedTag, kCookedTag + 4);
    PutU32(out, kind);
}

// A stream that takes fewer bytes than offered makes the whole write fail; there is no second
// attempt.
bool Flush(const std::vector<std::uint8_t>& out, KitOutputStream& stream)
{
    return stream.write(out.data(), std::uint32_t(out.size())) == out.size();
}

// Reads a stream whose length it does not know: every request is checked against what the stream
// actually delivers, and buffers grow only with delivered bytes, so a forged count costs nothing.
class CookedReader
{
public:
    explicit CookedReader(KitInputStream& input) : stream(input) {}

    // Reads in chunks of at most 65536 bytes: 150000 bytes are asked for as 65536, 65536 and
    // 18928. The first short chunk sets the flag for good, and later calls then return false
    // without touching the stream.
    bool bytes(void* destination, std::size_t count)
    {
        auto* out = static_cast<std::uint8_t*>(destination);
        while (count > 0 && !failed)
        {
            const std::uint32_t chunk = std::uint32_t(std::min<std::size_t>(count, 1u << 16));
            const std::uint32_t got = stream.read(out, chunk);
            if (got != chunk)
            {
                failed = true;
                break;
            }
            out += chunk;
            count -= chunk;
        }
        return !failed;
    }

    std::uint32_t u32()
    {
        // Zeroed so that a failed read gives a defined value. That value means nothing, so callers
        // check ok() before relying on it.
        std::uint8_t b[4] = {0, 0, 0, 0};
        bytes(b, 4);
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
               (std::uint32_t(b[3]) << 24);
    }

    std::uint16_t u16()
    {
        std::uint8_t b[2] = {0, 0};
        bytes(b, 2);
        return std::uint16_t(b[0] | (b[1] << 8));
    }

    float f32()
    {
        const std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }

    // Fills `out` with `count` elements of `read`, growing it in steps as data arrives.
    template <class T, class Read>
    bool elements(std::vector<T>& out, std::uint32_t count, Read&& read)
    {
        out.clear();
        const std::size_t step = 4096;
        for (std::uint32_t i = 0; i < count && !failed; ++i)
        {
            // Capacity starts at 4096 and doubles up to the count: for 10000 elements it goes
            // 4096, 8192, 10000.
            if (out.size() == out.capacity())
            {
                out.reserve(std::min<std::size_t>(count, std::max(step, out.capacity() * 2)));
            }
            // When read fails, one meaningless element is still added before the loop stops, so
            // the contents are of use only if the result is true.
            out.push_back(read());
        }
        return !failed;
    }

    bool ok() const { return !failed; }

private:
    KitInputStream& stream;
    bool failed = false;
};

// Returns false so that a check can report and leave in one statement.
bool Fail(const char* what)
{
    KIT_REPORT(KitErrorCode::kInvalidParameter, "cooked mesh: %s", what);
    return false;
}

bool ReadHeader(CookedReader& in, std::uint32_t kind)
{
    char tag[4] = {0, 0, 0, 0};
    if (!in.bytes(tag, 4) || std::memcmp(tag, kCookedTag, 4) != 0)
    {
        return Fail("the data does not start with the cooked-mesh tag");
    }
    // The end of data is tested before the kind is compared; otherwise truncated bytes would be
    // reported as the wrong kind of mesh.
    const std::uint32_t stored = in.u32();
    if (!in.ok())
    {
        return Fail("the data ends inside the header");
    }
    if (stored != kind)
    {
        return Fail(kind == kCookedConvex ? "the data is not a convex mesh"
                                          : "the data is not a triangle mesh");
    }
    return true;
}

bool ReadPositions(CookedReader& in, std::uint32_t count, std::vector<KitVec3>& out)
{
    if (!in.elements(out, count,
                     [&]
                     {
                         // The stream is sequential, so x, y and z must be read in stored order.
                         // The locals and the braced list fix that order.
                         const float x = in.f32();
                         const float y = in.f32();
                         return KitVec3{x, y, in.f32()};
                     }))
    {
        return Fail("the data ends inside the positions");
    }
    // A NaN or infinity would spread into the bounds and the Bullet tree built from these points.
    if (!std::all_of(out.begin(), out.end(), [](const KitVec3& p) { return IsFinite(p); }))
    {
        return Fail("a position is not finite");
    }
    return true;
}
} // namespace

// Layout: header, vertex count, triangle count, positions, indices, remap. The remap length is not
// stored, so it must equal the triangle count, and the indices must come in threes.
bool WriteCookedTriangles(const CookedTriangles& mesh, KitOutputStream& stream)
{
    std::vector<std::uint8_t> out;
    // 16 is the tag, the kind and the two counts, 4 bytes each. Four vertices and two triangles
    // take 16 + 48 + 24 + 8 = 96 bytes.
    out.reserve(16 + mesh.vertices.size() * 12 + mesh.indices.size() * 4 + mesh.remap.size() * 4);
    PutHeader(out, kCookedTriangles);
    PutU32(out, std::uint32_t(mesh.vertices.size()));
    PutU32(out, std::uint32_t(mesh.indices.size() / 3));
    for (const KitVec3& p : mesh.vertices)
    {
        PutF32(out, p.x);
        PutF32(out, p.y);
        PutF32(out, p.z);
    }
    for (std::uint32_t i : mesh.indices)
    {
        PutU32(out, i);
    }
    for (std::uint32_t r : mesh.remap)
    {
        PutU32(out, r);
    }
    return Flush(out, stream);
}

// All three counts come before the data. The vertex indices are single bytes and go out as they
// are, which is why a hull may have at most 256 vertices.
bool WriteCookedHull(const CookedHull& hull, KitOutputStream& stream)
{
    std::vector<std::uint8_t> out;
    PutHeader(out, kCookedConvex);
    PutU32(out, std::uint32_t(hull.vertices.size()));
    PutU32(out, std::uint32_t(hull.polygons.size()));
    PutU32(out, std::uint32_t(hull.indices.size()));
    for (const KitVec3& p : hull.vertices)
    {
        PutF32(out, p.x);
        PutF32(out, p.y);
        PutF32(out, p.z);
    }
    for (const KitHullPolygon& polygon : hull.polygons)
    {
        for (float f : polygon.plane)
        {
            PutF32(out, f);
        }
        PutU16(out, polygon.vertexCount);
        PutU16(out, polygon.indexBase);
    }
    out.insert(out.end(), hull.indices.begin(), hull.indices.end());
    return Flush(out, stream);
}

bool ReadCookedTriangles(KitInputStream& stream, CookedTriangles& mesh)
{
    CookedReader in(stream);
    if (!ReadHeader(in, kCookedTriangles))
    {
        return false;
    }
    const std::uint32_t vertexCount = in.u32();
    const std::uint32_t triangleCount = in.u32();
    if (!in.ok())
    {
        return Fail("the data ends inside the counts");
    }
    // These limits must hold before the counts are used: they keep triangleCount * 3 below from
    // overflowing 32 bits.
    if (vertexCount < 3 || vertexCount > kMaxCookedVertices || triangleCount < 1 ||
        triangleCount > kMaxCookedTriangles)
    {
        return Fail("the vertex or triangle count is out of range");
    }
    if (!ReadPositions(in, vertexCount, mesh.vertices))
    {
        return false;
    }
    if (!in.elements(mesh.indices, triangleCount * 3, [&] { return in.u32(); }))
    {
        return Fail("the data ends inside the triangles");
    }
    // Bullet looks up positions by these indices without a check of its own, so one past the end
    // would read foreign memory.
    if (!std::all_of(mesh.indices.begin(), mesh.indices.end(),
                     [&](std::uint32_t i) { return i < vertexCount; }))
    {
        return Fail("a triangle index is past the vertices");
    }
    if (!in.elements(mesh.remap, triangleCount, [&] { return in.u32(); }))
    {
        return Fail("the data ends inside the remap table");
    }
    return true;
}

bool ReadCookedHull(KitInputStream& stream, CookedHull& hull)
{
    CookedReader in(stream);
    if (!ReadHeader(in, kCookedConvex))
    {
        return false;
    }
    const std::uint32_t vertexCount = in.u32();
    const std::uint32_t polygonCount = in.u32();
    const std::uint32_t indexCount = in.u32();
    if (!in.ok())
    {
        return Fail("the data ends inside the counts");
    }
    // The smallest solid is a tetrahedron with 4 vertices and 4 faces, and a face needs 3 indices,
    // so 4 polygons call for at least 12. The upper limit on indices matches the 16-bit indexBase.
    if (vertexCount < 4 || vertexCount > kMaxHullVertices || polygonCount < 4 ||
        polygonCount > kMaxHullPolygons || indexCount < 3 * polygonCount || indexCount > 0xFFFFu)
    {
        return Fail("the hull's vertex, polygon or index count is out of range");
    }
    if (!ReadPositions(in, vertexCount, hull.vertices))
    {
        return false;
    }
    if (!in.elements(hull.polygons, polygonCount,
                     [&]
                     {
                         KitHullPolygon polygon;
                         for (float& f : polygon.plane)
                         {
                             f = in.f32();
                         }
                         polygon.vertexCount = in.u16();
                         polygon.indexBase = in.u16();
                         return polygon;
                     }))
    {
        return Fail("the data ends inside the polygons");
    }
    for (const KitHullPolygon& polygon : hull.polygons)
    {
        // A polygon owns vertexCount indices from indexBase on. The sum is taken in 32 bits, where
        // 16 would wrap: 65000 + 1000 is 66000, not 464.
        const bool finite = std::all_of(std::begin(polygon.plane), std::end(polygon.plane), IsFiniteScalar);
        if (!finite || polygon.vertexCount < 3 ||
            std::uint32_t(polygon.indexBase) + polygon.vertexCount > indexCount)
        {
            return Fail("a hull polygon is not finite or reaches past the indices");
        }
    }
    // Can be sized in one go, as the count is at most 65535 bytes by now.
    hull.indices.resize(indexCount);
    if (!in.bytes(hull.indices.data(), indexCount))
    {
        return Fail("the data ends inside the hull indices");
    }
    if (!std::all_of(hull.indices.begin(), hull.indices.end(),
                     [&](std::uint8_t i) { return i < vertexCount; }))
    {
        return Fail("a hull index is past the vertices");
    }
    return true;
}

KitConvexMesh* KitPhysics::createConvexMesh(KitInputStream& stream)
{
    CookedHull hull;
    if (!ReadCookedHull(stream, hull))
    {
        // ReadCookedHull has reported the reason already.
        return nullptr;
    }
    KitConvexMesh* mesh =
        KitNew<KitConvexMesh>(std::move(hull.vertices), std::move(hull.polygons), std::move(hull.indices));
    // KitNew gives null when memory runs out. The physics object is told only of a mesh that
    // exists, so that each call pairs with the onMeshReleased in destroy.
    if (mesh != nullptr)
    {
        onMeshCreated();
    }
    return mesh;
}

// Keeps the samples as given, row by row, and a float copy laid out column by column. The samples
// must not be empty, since the height range starts from the first one; createHeightField ensures
// at least 2 x 2.
KitHeightField::KitHeightField(std::uint32_t nbRows, std::uint32_t nbColumns,
                               std::vector<std::int16_t> values)
    : rows(nbRows), columns(nbColumns), samples(std::move(values)), heights(samples.size())
{
    minHeight = samples[0];
    maxHeight = samples[0];
    for (std::uint32_t r = 0; r < rows; ++r)
    {
        for (std::uint32_t c = 0; c < columns; ++c)
        {
            const std::int16_t v = samples[r * columns + c];
            // Swaps the two axes: with 2 rows and 3 columns, the sample at row 1, column 0 moves
            // from index 3 to index 1. Heights are not scaled here.
            heights[c * rows + r] = float(v);
            minHeight = std::min(minHeight, v);
            maxHeight = std::max(maxHeight, v);
        }
    }
}

void KitHeightField::destroy()
{
    if (KitPhysics* physics = GetKitPhysics())
    {
        physics->onMeshReleased();
    }
    KitDelete(this);
}

KitHeightField* KitPhysics::createHeightField(const KitHeightFieldDesc& desc)
{
    constexpr std::uint32_t kMaxSide = 4096;
    if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.nbRows > kMaxSide || desc.nbColumns > kMaxSide ||
        desc.samples == nullptr)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitPhysics::createHeightField: %u x %u samples (2 to %u a side, samples given) refused",
                   desc.nbRows, desc.nbColumns, kMaxSide);
        return nullptr;
    }
    // Copies the samples, so the caller may free its own afterwards. desc.samples must point to
    // nbRows * nbColumns values, at most 4096 * 4096 = 16777216.
    std::vector<std::int16_t> values(desc.samples, desc.samples + std::size_t(desc.nbRows) * desc.nbColumns);
    KitHeightField* field = KitNew<KitHeightField>(desc.nbRows, desc.nbColumns, std::move(values));
    if (field != nullptr)
    {
        onMeshCreated();
    }
    return field;
}

KitTriangleMesh* KitPhysics::createTriangleMesh(KitInputStream& stream)
{
    CookedTriangles cooked;
    if (!ReadCookedTriangles(stream, cooked))
    {
        return nullptr;
    }
    // The arrays are moved, not copied, and the constructor builds the collision tree, so the cost
    // of a large mesh falls in this call.
    KitTriangleMesh* mesh = KitNew<KitTriangleMesh>(std::move(cooked.vertices), std::move(cooked.indices),
                                                    std::move(cooked.remap));
    if (mesh != nullptr)
    {
        onMeshCreated();
    }
    return mesh;
}

} // namespace PhysicsKit
