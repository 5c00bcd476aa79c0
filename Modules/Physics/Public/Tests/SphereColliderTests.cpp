// Sphere colliders: the radius with its floor, the centre through the transform, in-place setters,
// the stored form and the defaults.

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
// NaN makes every ordered comparison false, so a floor has to be written with this in mind for NaN
// input to end at the floor and not pass through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The field names under the root, in order, with their meta flags.
std::vector<std::pair<std::string, uint32_t>> StoredFields(Object& object)
{
    // Only the direct children of the root are walked, sibling by sibling, so the parts nested
    // inside a field such as m_Center do not show up in the list.
    TypeTree tree;
    BuildObjectTypeTree(object, tree, 0);
    std::vector<std::pair<std::string, uint32_t>> out;
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        out.emplace_back(TypeTreeIteratorName(it), TypeTreeIteratorNode(it).m_MetaFlag);
    return out;
}
} // namespace

using SphereColliderTest = ColliderTest;

TEST(SphereColliderRadius, ScaleAbsoluteValueAndFloor)
{
    struct Case
    {
        float radius;
        Vector3f scale;
        float expected;
    };
    // The world radius is |radius| times the largest absolute scale axis, then held at 1e-5 or
    // more. Scale (2, 1, 3) gives 0.5 * 3 = 1.5 and scale (-4, 1, 1) gives 0.5 * 4 = 2. NaN in
    // either input ends at the floor.
    const Case cases[] = {
        {0.5f, Vector3f(1, 1, 1), 0.5f},     {0.5f, Vector3f(2, 1, 3), 1.5f},
        {0.5f, Vector3f(-4, 1, 1), 2.0f},    {-1.0f, Vector3f(1, 1, 1), 1.0f},
        {0.0f, Vector3f(1, 1, 1), 1e-5f},    {kNaN, Vector3f(1, 1, 1), 1e-5f},
        {1.0f, Vector3f(kNaN, 1, 1), 1e-5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SphereCollider::ComputeWorldRadius(c.radius, c.scale), c.expected) << c.radius;
}

TEST_F(SphereColliderTest, CentresPlaceTheShapeThroughTheTransform)
{
    Transform* transform = MakeObject("Ball", Vector3f(1, 0, 0), Vector3f(2, 2, 2));
    auto* sphere = AddCollider<SphereCollider>(*transform);
    // The centre is local: scaled by 2, its y of 1 becomes 2, and the object's position adds x =
    // 1.
    sphere->SetCenter(Vector3f(0, 1, 0));
    const PhysicsKit::KitVec3 p = sphere->GetShape()->getActor()->getGlobalPose().p;
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    // The scale still counts here: |-1| * 2 = 2.
    sphere->SetRadius(-1.0f);
    EXPECT_FLOAT_EQ(sphere->GetShape()->getGeometry().radius, 2.0f);
    sphere->SetRadius(0.0f);
    EXPECT_FLOAT_EQ(sphere->GetShape()->getGeometry().radius, 1e-5f);
}

TEST_F(SphereColliderTest, StoredFormKeepsItsFieldsAndOrder)
{
    std::vector<std::string> names;
    auto* sphere = AddCollider<SphereCollider>(*MakeObject("Ball"));
    names.clear();
    for (const auto& field : StoredFields(*sphere))
        names.push_back(field.first);
    // The vectors are compared element by element, so a field that only moved fails as well as one
    // added or lost.
    const std::vector<std::string> sphereExpected = {"m_GameObject", "m_Material", "m_IsTrigger",
                                                     "m_Enabled",    "m_Radius",   "m_Center"};
    EXPECT_EQ(names, sphereExpected);
}

TEST_F(SphereColliderTest, DefaultsWithoutAShape)
{
    // Made without a game object, so there is no transform to place a shape with.
    auto* sphere = Make<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 0.5f);
    EXPECT_EQ(sphere->GetShape(), nullptr);
}
