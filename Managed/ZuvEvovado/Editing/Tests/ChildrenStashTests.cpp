// Children detached and attached again: world placement kept both ways, the former child order
// restored, a second restore refused, an empty stash, a stashed transform stashed again refused
// before any child moves, and missing transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Editing/ChildrenStash.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Transform;
using ZuvEvovado::ChildrenStash;

// The initializer makes the call at start-up, ahead of the test bodies; nothing reads the variable
// afterwards.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

// A strict per-axis tolerance, because a world position is recomputed through the parent's scale
// and offset each time a child is detached or attached.
bool Near(Vector3 a, Vector3 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

class ChildrenStashTest : public ModelFixture
{
protected:
    // The position is local: under a parent at (5, 0, 0) with scale 2, a child given (2, 1, 0)
    // stands at world (9, 2, 0).
    Transform* NewTransform(Vector3 position, Transform* parent = nullptr)
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
        object->Construct();
        Transform* transform = object->get_transform();
        // The parent is set first, so the position assigned next is measured in the parent's space
        // and not in the world's.
        if (parent != nullptr)
            transform->SetParent(parent, false);
        transform->set_localPosition(position);
        return transform;
    }
    // The stash is reached through static calls and outlives a fixture, so leftovers are restored
    // while the objects still exist, before the base class tears down. A parent the test already
    // restored only makes the call return false, and a destroyed one is skipped.
    void TearDown() override
    {
        // Nothing a test stashed outlives it.
        for (Transform* t : m_Parents)
            if (RazezAraruz::Object::op_Implicit(t))
                (void)ChildrenStash::RestoreChildren(t);
        ModelFixture::TearDown();
    }
    std::vector<Transform*> m_Parents;
};

class ChildrenStashWarmUp : public enginetests::WarmUpRun<ChildrenStashTest>
{
protected:
    // Takes the successful path, the refusal of a second stash and the null case in one go. The
    // restore comes after the refusal, so the parent does not stay in the shared stash.
    void Exercise() override
    {
        Transform* parent = NewTransform({0, 0, 0});
        (void)NewTransform({1, 0, 0}, parent);
        ChildrenStash::StashChildren(parent);
        (void)RaisedClass([&] { ChildrenStash::StashChildren(parent); });
        (void)ChildrenStash::RestoreChildren(parent);
        (void)RaisedClass([&] { ChildrenStash::StashChildren(nullptr); });
    }
};
void WarmUpChildrenStash()
{
    ChildrenStashWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ChildrenStashWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpChildrenStash);

// With the parent at (5, 0, 0) and scale 2, the children start at world (5, 2, 0), (7, 2, 0) and
// (9, 2, 0), and must be there at every later check.
TEST_F(ChildrenStashTest, ThreeChildrenComeBackInOrderWhereTheyWere)
{
    Transform* parent = NewTransform({5, 0, 0});
    m_Parents.push_back(parent);
    parent->set_localScale({2, 2, 2});
    std::vector<Transform*> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(NewTransform({float(i), 1, 0}, parent));
    std::vector<Vector3> world;
    for (Transform* c : children)
        world.push_back(c->get_position());
    // Counts are compared with this baseline and not with zero, since the stash is shared and may
    // hold entries from elsewhere.
    const std::size_t before = ChildrenStash::StashedCount();

    ChildrenStash::StashChildren(parent);
    EXPECT_EQ(parent->get_childCount(), 0);
    EXPECT_EQ(ChildrenStash::StashedCount(), before + 1);
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ(children[i]->get_parent(), nullptr) << "a root object";
        EXPECT_TRUE(Near(children[i]->get_position(), world[i]));
    }
    // The parent moves; the children stay put.
    parent->set_position({-3, 2, 0});
    for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_TRUE(Near(children[i]->get_position(), world[i]));

    // The parent now stands at (-3, 2, 0), so restoring has to give new local positions: the first
    // child, at world (5, 2, 0), becomes local (4, 0, 0). Putting back the old local values would
    // shift all three.
    EXPECT_TRUE(ChildrenStash::RestoreChildren(parent));
    ASSERT_EQ(parent->get_childCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(parent->GetChild(i), children[static_cast<std::size_t>(i)]) << "the former order";
        EXPECT_TRUE(
            Near(children[static_cast<std::size_t>(i)]->get_position(), world[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(ChildrenStash::StashedCount(), before);
    EXPECT_FALSE(ChildrenStash::RestoreChildren(parent)) << "a second restore";
    EXPECT_EQ(parent->get_childCount(), 3);
}

TEST_F(ChildrenStashTest, ATransformWithoutChildrenStashesEmpty)
{
    Transform* parent = NewTransform({0, 0, 0});
    m_Parents.push_back(parent);
    ChildrenStash::StashChildren(parent);
    // An empty stash is still an entry, so the restore reports true with nothing to attach. A
    // transform that was never stashed reports false, as the last check shows.
    EXPECT_TRUE(ChildrenStash::RestoreChildren(parent));
    EXPECT_EQ(parent->get_childCount(), 0);
    EXPECT_FALSE(ChildrenStash::RestoreChildren(NewTransform({0, 0, 0})));
}

// Stashing a stashed transform fails before any child moves: the child attached since the first
// stash stays attached, and the first stash still restores.
TEST_F(ChildrenStashTest, AStashedTransformIsRefusedWithNothingMoved)
{
    Transform* parent = NewTransform({0, 0, 0});
    m_Parents.push_back(parent);
    Transform* first = NewTransform({1, 0, 0}, parent);
    ChildrenStash::StashChildren(parent);
    // Attached after the stash, so it is a direct child that a second stash would detach if the
    // refusal came too late.
    Transform* later = NewTransform({2, 0, 0}, parent);
    EXPECT_EQ(RaisedClass([&] { ChildrenStash::StashChildren(parent); }), "ArgumentException");
    EXPECT_EQ(later->get_parent(), parent) << "the later child was not detached";
    EXPECT_EQ(first->get_parent(), nullptr);
    EXPECT_TRUE(ChildrenStash::RestoreChildren(parent));
    EXPECT_EQ(first->get_parent(), parent);
    EXPECT_EQ(later->get_parent(), parent);
    // The restored child joins the one attached in the meantime; neither replaces the other.
    EXPECT_EQ(parent->get_childCount(), 2);
}

TEST_F(ChildrenStashTest, MissingTransformsAndDestroyedChildren)
{
    EXPECT_EQ(RaisedClass([] { ChildrenStash::StashChildren(nullptr); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([] { (void)ChildrenStash::RestoreChildren(nullptr); }), "NullReferenceException");
    Transform* parent = NewTransform({0, 0, 0});
    m_Parents.push_back(parent);
    Transform* kept = NewTransform({1, 0, 0}, parent);
    Transform* gone = NewTransform({2, 0, 0}, parent);
    ChildrenStash::StashChildren(parent);
    // DestroyImmediate takes effect at once, so the restore meets a stashed child that is already
    // dead. It must skip that child, still attach the living one and still report true.
    RazezAraruz::Object::DestroyImmediate(gone->get_gameObject());
    EXPECT_TRUE(ChildrenStash::RestoreChildren(parent));
    ASSERT_EQ(parent->get_childCount(), 1);
    EXPECT_EQ(parent->GetChild(0), kept);
}
} // namespace
} // namespace zuvevovadotests
