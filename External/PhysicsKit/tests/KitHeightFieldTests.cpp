// Height fields: what creation refuses, the shapes made from them (their heights where the grid
// puts them, rays and resting bodies), and their references.

#include "External/PhysicsKit/tests/KitTestSupport.h"

#include <cmath>
#include <vector>

namespace PhysicsKitTests
{
namespace
{
// The samples of a rows x columns grid from a function of (row, column).
template <class Height>
std::vector<std::int16_t> Samples(std::uint32_t rows, std::uint32_t columns, Height height)
{
    std::vector<std::int16_t> out(std::size_t(rows) * columns);
    for (std::uint32_t r = 0; r < rows; ++r)
    {
        for (std::uint32_t c = 0; c < columns; ++c)
        {
            out[r * columns + c] = height(r, c);
        }
    }
    return out;
}
} // namespace

class KitHeightFieldTest : public KitFixture
{
protected:
    KitHeightField* Field(std::uint32_t rows, std::uint32_t columns, const std::vector<std::int16_t>& samples)
    {
        KitHeightFieldDesc desc;
        desc.nbRows = rows;
        desc.nbColumns = columns;
        desc.samples = samples.data();
        return physics->createHeightField(desc);
    }
};

TEST_F(KitHeightFieldTest, GridsOutsideTwoToFourThousandASideOrWithoutSamplesAreRefused)
{
    const std::vector<std::int16_t> plenty(4097 * 2, 0);
    struct Case
    {
        std::uint32_t rows;
        std::uint32_t columns;
        bool samples;
    };
    for (const Case& c : {Case{1, 5, true}, Case{5, 1, true}, Case{0, 0, true}, Case{4097, 2, true},
                          Case{2, 4097, true}, Case{3, 3, false}})
    {
        SCOPED_TRACE(testing::Message()
                     << c.rows << " x " << c.columns << (c.samples ? "" : " without samples"));
        KitHeightFieldDesc desc;
        desc.nbRows = c.rows;
        desc.nbColumns = c.columns;
        desc.samples = c.samples ? plenty.data() : nullptr;
        EXPECT_EQ(physics->createHeightField(desc), nullptr);
        const std::vector<ReportedError> reported = errors.take();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].code, KitErrorCode::kInvalidParameter);
        EXPECT_NE(reported[0].message.find("createHeightField"), std::string::npos) << reported[0].message;
    }
    // The largest side is taken.
    const std::vector<std::int16_t> row(4096 * 2, 7);
    KitHeightField* wide = Field(2, 4096, row);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getSample(1, 4095), 7);
    wide->release();
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(KitHeightFieldTest, ARayMeetsASlopedFieldAtTheHeightItsGridGives)
{
    // Heights rise one unit a row (samples of 10 at a height scale of 0.1), rows 2 apart, columns 1.5
    // apart: the surface is the plane y = (x - ax) / 2 over the actor at (ax, ay, az), whatever the
    // split of its cells.
    const std::uint32_t rows = 5, columns = 4;
    KitHeightField* field =
        Field(rows, columns,
              Samples(rows, columns, [](std::uint32_t r, std::uint32_t) { return std::int16_t(10 * r); }));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getMinHeight(), 0);
    EXPECT_EQ(field->getMaxHeight(), 40);
    const float ax = 3.0f, ay = -1.0f, az = 2.0f;
    KitRigidStatic* ground = physics->createRigidStatic(At(ax, ay, az));
    KitShape* shape = ground->createShape(KitGeometry::HeightField(field, 0.1f, 2.0f, 1.5f), *material);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(shape->getGeometryType()), 6u);
    scene->addActor(*ground);

    struct Probe
    {
        float x;
        float z;
    };
    for (const Probe& p :
         {Probe{ax + 0.5f, az + 0.3f}, Probe{ax + 3.1f, az + 2.2f}, Probe{ax + 7.9f, az + 4.4f}})
    {
        SCOPED_TRACE(testing::Message() << "at x " << p.x << " z " << p.z);
        KitHitBuffer<KitRaycastHit> hit;
        ASSERT_TRUE(
            scene->raycast({p.x, 20.0f, p.z}, {0, -1, 0}, 100.0f, hit, kHitPosition | kHitNormal, {}));
        ASSERT_TRUE(hit.hasBlock);
        const float expected = ay + (p.x - ax) / 2.0f;
        EXPECT_NEAR(hit.block.position.y, expected, 1e-3f);
        EXPECT_NEAR(hit.block.distance, 20.0f - expected, 1e-3f);
        const float n = 1.0f / std::sqrt(1.25f);
        EXPECT_NEAR(hit.block.normal.x, -0.5f * n, 1e-3f);
        EXPECT_NEAR(hit.block.normal.y, n, 1e-3f);
        EXPECT_NEAR(hit.block.normal.z, 0.0f, 1e-3f);
        EXPECT_EQ(hit.block.shape, shape);
    }
    // Outside the grid nothing is there.
    KitHitBuffer<KitRaycastHit> beside;
    EXPECT_FALSE(scene->raycast({ax - 0.5f, 20.0f, az + 1.0f}, {0, -1, 0}, 100.0f, beside, 0, {}));
    EXPECT_FALSE(scene->raycast({ax + 1.0f, 20.0f, az + 4.6f}, {0, -1, 0}, 100.0f, beside, 0, {}));
    field->release();
}

TEST_F(KitHeightFieldTest, ABoxComesToRestOnAFlatFieldAtItsHeight)
{
    // Every sample 25 at a height scale of 0.04: the surface is y = 1 above the actor.
    const std::uint32_t rows = 6, columns = 6;
    KitHeightField* field = Field(
        rows, columns, Samples(rows, columns, [](std::uint32_t, std::uint32_t) { return std::int16_t(25); }));
    ASSERT_NE(field, nullptr);
    KitRigidStatic* ground = physics->createRigidStatic(At(-5.0f, 0.0f, -5.0f));
    ASSERT_NE(ground->createShape(KitGeometry::HeightField(field, 0.04f, 2.0f, 2.0f), *material), nullptr);
    scene->addActor(*ground);
    KitRigidDynamic* box = Box(0.3f, 3.0f, -0.2f);
    for (int i = 0; i < 180; ++i)
    {
        Step();
    }
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.03f) << "the box's half size above the field's top";
    EXPECT_NEAR(box->getGlobalPose().p.x, 0.3f, 0.05f);
    EXPECT_NEAR(box->getGlobalPose().p.z, -0.2f, 0.05f);
    field->release();
}

TEST_F(KitHeightFieldTest, ShapesHoldTheFieldUntilTheyAreReleased)
{
    const std::vector<std::int16_t> samples(9, 0);
    KitHeightField* field = Field(3, 3, samples);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getReferenceCount(), 1u);
    KitRigidStatic* ground = physics->createRigidStatic(At(0, 0, 0));
    ASSERT_NE(ground->createShape(KitGeometry::HeightField(field, 1.0f, 1.0f, 1.0f), *material), nullptr);
    EXPECT_EQ(field->getReferenceCount(), 2u);
    // A geometry without a field or with a zero scale is no geometry.
    EXPECT_FALSE(KitGeometry::HeightField(nullptr, 1.0f, 1.0f, 1.0f).IsValid());
    EXPECT_FALSE(KitGeometry::HeightField(field, 1.0f, 0.0f, 1.0f).IsValid());
    field->release();
    EXPECT_EQ(field->getReferenceCount(), 1u) << "the shape's reference keeps it";
    ground->release();
}
} // namespace PhysicsKitTests
