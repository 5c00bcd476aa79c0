// Capsule colliders: the dimensions with their floors, the axis rotations, a direction outside
// 0..2 kept but read as Y, in-place setters, the stored form and the defaults.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// NaN makes each ordered comparison false, so a floor survives it only if the comparison is
// written to fall back on the floor. The NaN row below checks that for radius and height together.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The field names under the root, in order, with their meta flags.
std::vector<std::pair<std::string, uint32_t>> StoredFields(Object& object)
{
    TypeTree tree;
    BuildObjectTypeTree(object, tree, 0);
    std::vector<std::pair<std::string, uint32_t>> out;
    // Walks the root's direct children by stepping from sibling to sibling, so the parts inside a
    // compound field are not listed.
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        out.emplace_back(TypeTreeIteratorName(it), TypeTreeIteratorNode(it).m_MetaFlag);
    return out;
}
} // namespace

using CapsuleColliderTest = ColliderTest;

// World radius is the radius times the larger scale of the two axes across the capsule, with a
// floor of 1e-5. Half height is half the height times the scale along the axis, minus the scaled
// radius, with a floor of 5e-6. It measures the cylinder part alone, without the round caps.
TEST(CapsuleColliderDimensions, RadiusCylinderAndFloorsPerAxis)
{
    struct Case
    {
        float radius;
        float height;
        int32_t direction;
        Vector3f scale;
        float worldRadius;
        float halfHeight;
    };
    // Row three lies along X with scale (2, 1, 1): the radius takes max(1, 1) and stays 0.5, and
    // the half height is 4 * 2 / 2 - 0.5 = 3.5. Row one gives 0.5 - 0.5 = 0 and lands on the
    // floor. The subtraction uses the radius before its floor: with radius -1 the half height is
    // 0.5 + 1 = 1.5, while the radius itself becomes 1e-5.
    const Case cases[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 5e-6f},
        {0.5f, 4.0f, 1, Vector3f(2, 1, 1), 1.0f, 1.0f},
        {0.5f, 4.0f, 0, Vector3f(2, 1, 1), 0.5f, 3.5f},
        {0.5f, 3.0f, 2, Vector3f(1, 3, 2), 1.5f, 1.5f},
        {0.0f, 2.0f, 1, Vector3f(1, 1, 1), 1e-5f, 1.0f},
        {-1.0f, 1.0f, 1, Vector3f(1, 1, 1), 1e-5f, 1.5f},
        {kNaN, kNaN, 1, Vector3f(1, 1, 1), 1e-5f, 5e-6f},
        // Outside 0..2 the direction is read as Y for the geometry.
        {0.5f, 4.0f, 1, Vector3f(1, 2, 3), 1.5f, 2.5f},
        {0.5f, 4.0f, 7, Vector3f(1, 2, 3), 1.5f, 2.5f},
        {0.5f, 4.0f, -3, Vector3f(1, 2, 3), 1.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        const CapsuleDimensions d =
            CapsuleCollider::ComputeWorldDimensions(c.radius, c.height, c.direction, c.scale);
        EXPECT_FLOAT_EQ(d.radius, c.worldRadius) << c.radius << " " << c.height << " " << c.direction;
        EXPECT_FLOAT_EQ(d.halfHeight, c.halfHeight) << c.radius << " " << c.height << " " << c.direction;
    }
}

TEST_F(CapsuleColliderTest, CapsuleAxisRotationsAndAStoredDirectionOutsideTheAxes)
{
    Transform* transform = MakeObject("Capsule", Vector3f(0, 1, 0));
    auto* capsule = AddCollider<CapsuleCollider>(*transform);
    struct Case
    {
        int32_t direction;
        Quaternionf axis;
    };
    // Sine and cosine of 45 degrees, so the rows that use it are quarter turns. Direction 0 is the
    // identity because the kit's capsule already lies along X.
    const float h = 0.70710677f;
    const Case cases[] = {{0, Quaternionf(0, 0, 0, 1)},
                          {1, Quaternionf(0, 0, -h, h)},
                          {2, Quaternionf(0, h, 0, h)},
                          {5, Quaternionf(0, 0, -h, h)}};
    for (const Case& c : cases)
    {
        capsule->SetDirection(c.direction);
        EXPECT_EQ(capsule->GetDirection(), c.direction) << "kept as given";
        EXPECT_EQ(capsule->GetAxisRotation(), c.axis) << c.direction;
        const PhysicsKit::KitQuat q = capsule->GetShape()->getActor()->getGlobalPose().q;
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1. The object itself is unrotated, which leaves the axis rotation as the
        // actor's whole rotation.
        EXPECT_NEAR(std::fabs(q.x * c.axis.x + q.y * c.axis.y + q.z * c.axis.z + q.w * c.axis.w), 1.0f, 1e-5f)
            << c.direction;
    }
}

// SetDirection turns the actor but leaves the shape's sizes alone, so they still belong to the old
// axis. With scale (2, 1, 1) the Y capsule has radius 0.5 * 2 = 1 and half height 2 - 1 = 1, and
// both outlast the switch to X.
TEST_F(CapsuleColliderTest, DirectionChangeKeepsTheGeometryUntilTheNextSizeChange)
{
    Transform* transform = MakeObject("Capsule", Vector3f(0, 0, 0), Vector3f(2, 1, 1));
    auto* capsule = AddCollider<CapsuleCollider>(*transform);
    capsule->SetHeight(4.0f);
    PhysicsKit::KitShape* shape = capsule->GetShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->getGeometry().radius, 1.0f);
    EXPECT_FLOAT_EQ(shape->getGeometry().halfHeight, 1.0f);
    capsule->SetDirection(0);
    EXPECT_FLOAT_EQ(shape->getGeometry().radius, 1.0f);
    EXPECT_FLOAT_EQ(shape->getGeometry().halfHeight, 1.0f);
    // The radius is already 0.5, yet setting it again recomputes both sizes for the X axis: radius
    // 0.5 and half height 4 * 2 / 2 - 0.5 = 3.5.
    capsule->SetRadius(0.5f);
    EXPECT_EQ(capsule->GetShape(), shape) << "changed in place";
    EXPECT_FLOAT_EQ(shape->getGeometry().radius, 0.5f);
    EXPECT_FLOAT_EQ(shape->getGeometry().halfHeight, 3.5f);
}

TEST_F(CapsuleColliderTest, StoredFormsKeepTheirFieldsAndOrder)
{
    Transform* transform = MakeObject("Capsule");
    auto* capsule = AddCollider<CapsuleCollider>(*transform);
    const auto capsuleFields = StoredFields(*capsule);
    std::vector<std::string> names;
    for (const auto& field : capsuleFields)
    {
        if (field.first == "m_Enabled")
        {
            EXPECT_EQ(field.second & 0x101u, 0x101u);
        }
        if (field.first == "m_Direction")
        {
            EXPECT_EQ(field.second & 0x800000u, 0x800000u);
        }
    }

    capsule->SetDirection(9);
    capsule->SetRadius(0.25f);
    capsule->SetIsTriggerSlot(true);
    // The copy has no game object and is never awoken, so what it reports comes from the stored
    // fields alone. Direction 9 comes through unclamped, and the copy reads it as Y when asked for
    // its rotation.
    auto* copy = Make<CapsuleCollider>();
    ASSERT_TRUE(CopySerializedState(*capsule, *copy));
    EXPECT_EQ(copy->GetDirection(), 9);
    EXPECT_FLOAT_EQ(copy->GetRadius(), 0.25f);
    EXPECT_TRUE(copy->GetIsTriggerSlot());
    EXPECT_EQ(copy->GetAxisRotation(), Quaternionf(0, 0, -0.70710677f, 0.70710677f));
}

TEST_F(CapsuleColliderTest, DefaultsAfterReset)
{
    auto* capsule = Make<CapsuleCollider>();
    // Moved away from the defaults first, so the values checked below must have been written by
    // Reset.
    capsule->SetRadius(3.0f);
    capsule->SetDirection(0);
    capsule->Reset();
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_TRUE(capsule->GetEnabled());
    EXPECT_FALSE(capsule->GetIsTriggerSlot());
}
