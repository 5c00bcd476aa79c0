// Cooking into cooked bytes and back, cleaning and remapping, hull limits and the checks every
// cooked-byte reader makes.

#include "External/PhysicsKit/tests/KitTestSupport.h"

#include <cmath>
#include <cstring>

namespace PhysicsKitTests
{
namespace
{
// An in-memory stream for both directions: write appends at the end and read moves position
// forward. Nothing rewinds position, so a buffer can be read through once, and the tests copy the
// data into a new object for each further read.
class Bytes : public KitOutputStream, public KitInputStream
{
public:
    std::uint32_t write(const void* source, std::uint32_t count) override
    {
        const auto* p = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), p, p + count);
        return count;
    }
    std::uint32_t read(void* destination, std::uint32_t count) override
    {
        // A read past the end is cut to what is left and returns the smaller count. This is how a
        // reader learns that its data is too short.
        const std::uint32_t n = std::min<std::uint32_t>(count, std::uint32_t(data.size() - position));
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0)
        {
            std::memcpy(destination, data.data() + position, n);
        }
        position += n;
        return n;
    }
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
};

const KitVec3 kCube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Two triangles for each of the six faces, then the degenerate one. It begins at entry 36, which
// another test uses to pass it on its own.
const std::uint32_t kCubeTriangles[] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7,
                                        6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3,
                                        // a degenerate triangle that cleaning drops
                                        1, 1, 2};

std::vector<KitVec3> SpherePoints(int count)
{
    std::vector<KitVec3> points;
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i)
    {
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(count);
        const float r = std::sqrt(1.0f - y * y);
        points.push_back({r * std::cos(golden * float(i)), y, r * std::sin(golden * float(i))});
    }
    return points;
}
} // namespace

class KitCookingTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        cooking = KitCreateCooking(kKitVersion, *foundation, KitCookingParams{});
        ASSERT_NE(cooking, nullptr);
    }
    void TearDown() override
    {
        // The cooking object was made on the fixture's foundation, so it has to go before the
        // fixture is torn down.
        cooking->release();
        KitFixture::TearDown();
    }

    // Describes all 13 triangles, the degenerate one included, with a stride of 12 bytes for three
    // 32-bit indices.
    KitTriangleMeshDesc CubeDesc() const
    {
        KitTriangleMeshDesc desc;
        desc.points = {kCube, 8, sizeof(KitVec3)};
        desc.triangles = {kCubeTriangles, 13, 12};
        return desc;
    }

    // The description refers to the caller's points by address, so the vector has to live until
    // cooking is done.
    KitConvexMeshDesc HullDesc(const std::vector<KitVec3>& points, std::uint32_t flags = kComputeConvex) const
    {
        KitConvexMeshDesc desc;
        desc.points = {points.data(), std::uint32_t(points.size()), sizeof(KitVec3)};
        desc.flags = flags;
        return desc;
    }

    KitCooking* cooking = nullptr;
};

TEST_F(KitCookingTest, TriangleMeshRoundTripsWithCleaningAndRemap)
{
    Bytes bytes;
    ASSERT_TRUE(cooking->cookTriangleMesh(CubeDesc(), bytes));
    ASSERT_EQ(std::memcmp(bytes.data.data(), "PKM1", 4), 0);
    KitTriangleMesh* mesh = physics->createTriangleMesh(bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbVertices(), 8u);
    ASSERT_EQ(mesh->getNbTriangles(), 12u);
    for (std::uint32_t t = 0; t < 12; ++t)
    {
        // The dropped triangle is the last one, so those that remain keep their places and the
        // remap is the identity.
        EXPECT_EQ(mesh->getTrianglesRemap()[t], t);
        EXPECT_EQ(mesh->getTriangles()[3 * t], kCubeTriangles[3 * t]);
    }
    // A static mesh collides: a box dropped on it rests on its top face.
    KitRigidStatic* ground = physics->createRigidStatic(At(0, -1, 0));
    // The scale stretches the cube to 4 each way in x and z and leaves its height alone. With the
    // actor at y = -1 the top face lies at 0, so the box comes to rest at 0.5.
    ground->createShape(KitGeometry::Triangles(mesh, {4, 1, 4}), *material);
    scene->addActor(*ground);
    KitRigidDynamic* box = Box(0, 0.6f, 0);
    for (int i = 0; i < 60; ++i)
    {
        Step();
    }
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.05f);
    mesh->release();
    EXPECT_EQ(mesh->getReferenceCount(), 1u) << "the shape keeps its mesh";

    // With cleaning turned off the degenerate triangle stays, giving 13 instead of 12. The cooking
    // object is made anew for each test, so the changed setting does not spread.
    KitCookingParams raw = cooking->getParams();
    raw.meshPreprocessParams = kDisableCleanMesh;
    cooking->setParams(raw);
    KitTriangleMesh* uncleaned = cooking->createTriangleMesh(CubeDesc(), *physics);
    ASSERT_NE(uncleaned, nullptr);
    EXPECT_EQ(uncleaned->getNbTriangles(), 13u);
    uncleaned->release();
    EXPECT_TRUE(errors.take().empty());
}

// Flipping swaps the second and third index and keeps the first, so the first triangle 0, 2, 1
// becomes 0, 1, 2.
TEST_F(KitCookingTest, FlippedNormalsSwapTheWinding)
{
    KitTriangleMeshDesc desc = CubeDesc();
    desc.flags = kFlipNormals;
    KitTriangleMesh* mesh = cooking->createTriangleMesh(desc, *physics);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTriangles()[1], kCubeTriangles[2]);
    EXPECT_EQ(mesh->getTriangles()[2], kCubeTriangles[1]);
    mesh->release();
}

TEST_F(KitCookingTest, HullsKeepTheVertexLimitAndFlatPointsFail)
{
    Bytes cube;
    const std::vector<KitVec3> cubePoints(kCube, kCube + 8);
    ASSERT_TRUE(cooking->cookConvexMesh(HullDesc(cubePoints), cube));
    KitConvexMesh* hull = physics->createConvexMesh(cube);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    // Triangles in one plane must be merged: six faces of four corners, not twelve triangles.
    EXPECT_EQ(hull->getNbPolygons(), 6u);
    for (std::uint32_t i = 0; i < hull->getNbPolygons(); ++i)
    {
        const KitHullPolygon& polygon = hull->getPolygon(i);
        EXPECT_EQ(polygon.vertexCount, 4u);
        EXPECT_NEAR(polygon.plane[3], -1.0f, 1e-4f) << "unit faces one unit out";
    }
    hull->release();

    Bytes sphere;
    const std::vector<KitVec3> points = SpherePoints(2000);
    ASSERT_TRUE(cooking->cookConvexMesh(HullDesc(points), sphere));
    KitConvexMesh* round = physics->createConvexMesh(sphere);
    ASSERT_NE(round, nullptr);
    // Each of the 2000 points lies on the sphere, so the limit of 256 must cut the hull down. The
    // lower bound and the height check catch a hull that was reduced too far or lost its shape.
    EXPECT_LE(round->getNbVertices(), 256u);
    EXPECT_GT(round->getNbVertices(), 64u);
    const KitBounds3 bounds = round->getLocalBounds();
    EXPECT_GT(bounds.maximum.y - bounds.minimum.y, 1.9f);
    round->release();

    // All four points lie at y = 0 and enclose no volume. Cooking must fail with one report and
    // write nothing, while kInflateConvex lets the same points through.
    const std::vector<KitVec3> flat = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    Bytes none;
    EXPECT_FALSE(cooking->cookConvexMesh(HullDesc(flat), none));
    EXPECT_TRUE(none.data.empty());
    EXPECT_EQ(errors.take().size(), 1u);
    Bytes inflated;
    EXPECT_TRUE(cooking->cookConvexMesh(HullDesc(flat, kComputeConvex | kInflateConvex), inflated));
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(KitCookingTest, ConvexShapeCollides)
{
    Plane();
    Bytes bytes;
    const std::vector<KitVec3> cubePoints(kCube, kCube + 8);
    ASSERT_TRUE(cooking->cookConvexMesh(HullDesc(cubePoints), bytes));
    KitConvexMesh* hull = physics->createConvexMesh(bytes);
    KitRigidDynamic* body = physics->createRigidDynamic(At(0, 0.52f, 0));
    body->createShape(KitGeometry::Convex(hull, {0.5f, 0.5f, 0.5f}), *material);
    scene->addActor(*body);
    // The shape keeps the hull in use, so the test can give up its own reference before the steps
    // that collide with it.
    hull->release();
    for (int i = 0; i < 90; ++i)
    {
        Step();
    }
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.03f);
}

namespace
{
// Overwrites four bytes in place in the machine's byte order. The buffer must already reach to at
// + 4, as nothing is added to it.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
} // namespace

TEST_F(KitCookingTest, BadBakedBytesGiveNullAndOneError)
{
    Bytes good;
    ASSERT_TRUE(cooking->cookTriangleMesh(CubeDesc(), good));
    // The rows count on this layout: tag at 0, kind at 4, vertex count at 8 and triangle count at
    // 12. Positions follow at 16, and after 8 vertices of 12 bytes the indices begin at 112.
    const std::size_t positions = 16;
    const std::size_t indices = positions + 8 * 12;
    struct Row
    {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const float nan = std::nanf("");
    // Each row damages one thing in a good copy. The bad index is 8, one past the last of the
    // eight vertices, and the NaN goes into the y of the first vertex. The huge count would
    // overflow 32 bits if multiplied by the vertex size.
    const std::vector<Row> rows = {
        {"tag", [](auto& b) { b[3] = '2'; }},
        {"kind", [](auto& b) { PutU32(b, 4, 1); }},
        {"vertex count past the data", [](auto& b) { PutU32(b, 8, 0x00FFFFFFu); }},
        {"triangle count past the data", [](auto& b) { PutU32(b, 12, 0x00FFFFFFu); }},
        {"huge count", [](auto& b) { PutU32(b, 8, 0xFFFFFFFFu); }},
        {"bad index", [&](auto& b) { PutU32(b, indices + 4, 8); }},
        {"nan position", [&](auto& b) { std::memcpy(b.data() + positions + 4, &nan, 4); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const Row& row : rows)
    {
        Bytes bad;
        bad.data = good.data;
        row.damage(bad.data);
        EXPECT_EQ(physics->createTriangleMesh(bad), nullptr) << row.name;
        EXPECT_EQ(errors.take().size(), 1u) << row.name;
    }
    // Cuts the data at every possible length, from nothing to one byte short. Each cut has to give
    // null and exactly one report, so no missing tail may go unnoticed.
    for (std::size_t length = 0; length < good.data.size(); ++length)
    {
        Bytes cut;
        cut.data.assign(good.data.begin(), good.data.begin() + std::ptrdiff_t(length));
        ASSERT_EQ(physics->createTriangleMesh(cut), nullptr) << length;
        ASSERT_EQ(errors.take().size(), 1u) << length;
    }
    Bytes hullBytes;
    const std::vector<KitVec3> cubePoints(kCube, kCube + 8);
    ASSERT_TRUE(cooking->cookConvexMesh(HullDesc(cubePoints), hullBytes));
    for (std::size_t length = 0; length < hullBytes.data.size(); ++length)
    {
        Bytes cut;
        cut.data.assign(hullBytes.data.begin(), hullBytes.data.begin() + std::ptrdiff_t(length));
        ASSERT_EQ(physics->createConvexMesh(cut), nullptr) << length;
        ASSERT_EQ(errors.take().size(), 1u) << length;
    }
    Bytes hullIndex;
    hullIndex.data = hullBytes.data;
    // The cube's hull has vertices 0 to 7, so an index of 8 in the last byte points just past
    // them.
    hullIndex.data.back() = 8;
    EXPECT_EQ(physics->createConvexMesh(hullIndex), nullptr);
    EXPECT_EQ(errors.take().size(), 1u);
    Bytes wrongKind;
    wrongKind.data = good.data;
    EXPECT_EQ(physics->createConvexMesh(wrongKind), nullptr);
    EXPECT_EQ(errors.take().size(), 1u);
}

TEST_F(KitCookingTest, BadDescriptionsAreRefused)
{
    Bytes out;
    KitTriangleMeshDesc outOfRange = CubeDesc();
    const std::uint32_t wild[] = {0, 1, 99};
    outOfRange.triangles = {wild, 1, 12};
    EXPECT_FALSE(cooking->cookTriangleMesh(outOfRange, out));
    KitTriangleMeshDesc degenerateOnly = CubeDesc();
    // Skips the twelve good triangles and passes only the degenerate one. Cleaning then leaves
    // nothing to cook, which has to count as a failure.
    degenerateOnly.triangles = {kCubeTriangles + 36, 1, 12};
    EXPECT_FALSE(cooking->cookTriangleMesh(degenerateOnly, out));
    KitTriangleMeshDesc noPoints;
    EXPECT_FALSE(cooking->cookTriangleMesh(noPoints, out));
    // One report for each refused description, and not a byte written by any of them.
    EXPECT_EQ(errors.take().size(), 3u);
    EXPECT_TRUE(out.data.empty());
}

} // namespace PhysicsKitTests
