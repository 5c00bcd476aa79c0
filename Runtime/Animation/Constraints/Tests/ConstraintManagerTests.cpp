#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/Animation/Constraints/Tests/ConstraintTestSupport.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ConstraintManagerTest : public ConstraintSceneTest
{
protected:
    static void RunUpdate()
    {
        ConstraintManager* manager = GetConstraintManager();
        ASSERT_NE(manager, nullptr);
        manager->Update();
    }
    template <class T>
    T* Constrain(Transform* node, const char* name, Transform* source)
    {
        T* constraint = AddConstraint<T>(node, name);
        constraint->AddSource(source, 1.0f);
        return constraint;
    }
};

// Two constraints on one object: the one collected first gets the higher order and runs in a group
// of its own before the other, so the aim sees the position the first one wrote.
TEST_F(ConstraintManagerTest, OneObjectFirstCollectedRunsFirstInItsOwnGroup)
{
    Transform* a = Node("A");
    Transform* s = Node("S", nullptr, Vector3f(10, 0, 0));
    Transform* t = Node("T", nullptr, Vector3f(10, 0, 5));
    Constrain<PositionConstraint>(a, "position", s);
    Constrain<AimConstraint>(a, "aim", t);
    // Through the player-loop slot the manager fills.
    PlayerLoopCallback slot = PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ConstraintManagerUpdate);
    ASSERT_NE(slot, nullptr);
    slot();
    EXPECT_EQ(TakeBuilt(), "position aim");
    ExpectNear(a->GetLocalPosition(), Vector3f(10, 0, 0));
    // Aimed from (10, 0, 0): straight along Z, no turn at all.
    const Quaternionf q = a->GetLocalRotation();
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-4f) << q.x << " " << q.y << " " << q.z;
}

TEST_F(ConstraintManagerTest, ParentObjectBeforeChild)
{
    Transform* parent = Node("P");
    Transform* child = Node("C", parent);
    Transform* s = Node("S", nullptr, Vector3f(1, 0, 0));
    Constrain<PositionConstraint>(child, "child", s); // collected first
    Constrain<RotationConstraint>(parent, "parent", s);
    RunUpdate();
    EXPECT_EQ(TakeBuilt(), "parent child");
}

// A's source is B's object: B must run first, so A follows where B moved its source this frame.
TEST_F(ConstraintManagerTest, SourceDependencyRunsFirst)
{
    Transform* x = Node("X");
    Transform* y = Node("Y", nullptr, Vector3f(1, 0, 0));
    Transform* z = Node("Z", nullptr, Vector3f(0, 0, 7));
    Constrain<PositionConstraint>(x, "A", y);
    Constrain<PositionConstraint>(y, "B", z);
    RunUpdate();
    EXPECT_EQ(TakeBuilt(), "B A");
    ExpectNear(y->GetLocalPosition(), Vector3f(0, 0, 7));
    ExpectNear(x->GetLocalPosition(), Vector3f(0, 0, 7));
}

// A source below the dependency's object counts too (the walk goes up through the ancestors), and
// the dependency's own sources are followed in turn.
TEST_F(ConstraintManagerTest, DependenciesThroughAncestorsAndTransitively)
{
    Transform* x = Node("X");
    Transform* y = Node("Y");
    Transform* yChild = Node("YChild", y, Vector3f(0, 1, 0));
    Transform* w = Node("W");
    Transform* z = Node("Z", nullptr, Vector3f(5, 0, 0));
    Transform* v = Node("V", nullptr, Vector3f(0, 0, 3));
    Constrain<PositionConstraint>(x, "A", yChild);
    Constrain<PositionConstraint>(y, "B", w);
    Constrain<PositionConstraint>(w, "C", v);
    (void)z;
    RunUpdate();
    EXPECT_EQ(TakeBuilt(), "C B A");
    ExpectNear(w->GetLocalPosition(), Vector3f(0, 0, 3));
    ExpectNear(y->GetLocalPosition(), Vector3f(0, 0, 3));
    ExpectNear(x->GetLocalPosition(), Vector3f(0, 1, 3));
}

// Constraints that are not active, have no sources or sit on an inactive object are neither
// evaluated nor counted: the parent's constraint keeps order 1 and runs with Q, after it.
TEST_F(ConstraintManagerTest, InactiveOnesAreSkipped)
{
    enum class Skip
    {
        kNotActive,
        kNoSources,
        kInactiveObject,
    };
    for (Skip skip : {Skip::kNotActive, Skip::kNoSources, Skip::kInactiveObject})
    {
        SCOPED_TRACE(int(skip));
        Transform* r = Node("R");
        Transform* parent = Node("P");
        Transform* child = Node("C", parent);
        Transform* s = Node("S", nullptr, Vector3f(2, 0, 0));
        PositionConstraint* q = Constrain<PositionConstraint>(r, "Q", s);
        PositionConstraint* p = Constrain<PositionConstraint>(parent, "P", s);
        PositionConstraint* skipped = AddConstraint<PositionConstraint>(child, "skipped");
        if (skip != Skip::kNoSources)
            skipped->AddSource(s, 1.0f);
        if (skip == Skip::kNotActive)
            skipped->active = false;
        if (skip == Skip::kInactiveObject)
            GameObjectSetActive(child->GetGameObject(), false);
        RunUpdate();
        EXPECT_EQ(TakeBuilt(), "Q P");
        ExpectNear(child->GetLocalPosition(), Vector3f(0, 0, 0));
        // Next round: out of the way.
        for (PositionConstraint* c : {q, p, skipped})
            c->SetEnabled(false);
    }
}

TEST_F(ConstraintManagerTest, WeightAndAxesReachTheTransform)
{
    Transform* a = Node("A", nullptr, Vector3f(0, 3, 0));
    Transform* s = Node("S", nullptr, Vector3f(4, 8, 4));
    PositionConstraint* c = Constrain<PositionConstraint>(a, "p", s);
    c->locked = true;
    c->axisBits = kConstraintAxisX | kConstraintAxisZ;
    c->weight = 0.5f;
    RunUpdate();
    ExpectNear(a->GetLocalPosition(), Vector3f(2, 3, 2));
    // Nothing changes the next time: the values are already there.
    a->SetHasChanged(false);
    c->weight = 1.0f;
    c->axisBits = 0;
    RunUpdate();
    ExpectNear(a->GetLocalPosition(), Vector3f(2, 3, 2));
    EXPECT_FALSE(a->GetHasChanged());
}

// A 100,000-deep chain, and a root with 100,000 children, with a constraint at the root and one at
// the last node, whose source is that node itself: the descendant walk and the walk up from the last
// node cover the whole hierarchy without recursion. The links are made directly (re-parenting one by
// one would walk the chain each time).
TEST_F(ConstraintManagerTest, DeepAndWideHierarchiesAreWalkedWithoutRecursion)
{
    constexpr size_t kCount = 100000;
    for (bool deep : {true, false})
    {
        SCOPED_TRACE(deep ? "deep" : "wide");
        std::vector<Transform*> nodes;
        nodes.reserve(kCount);
        for (size_t i = 0; i < kCount; ++i)
        {
            Transform* node = Node(i == 0 ? "root" : "link");
            if (!nodes.empty())
            {
                Transform* parent = deep ? nodes.back() : nodes.front();
                node->SetParentInternal(parent);
                parent->GetChildrenInternal().push_back(node);
            }
            nodes.push_back(node);
        }
        Transform* s = Node("S", nullptr, Vector3f(1, 0, 0));
        TestConstraint* leaf = Constrain<RotationConstraint>(nodes.back(), "leaf", nodes.back());
        TestConstraint* root = Constrain<PositionConstraint>(nodes.front(), "root", s);
        RunUpdate();
        // The root's constraint has the other below it, so it is built first.
        EXPECT_EQ(TakeBuilt(), "root leaf");
        for (TestConstraint* c : {leaf, root})
            c->SetEnabled(false);
        for (Transform* node : nodes)
        {
            node->SetParentInternal(nullptr);
            node->GetChildrenInternal().clear();
        }
    }
}

// An inactive ancestor high above the leaf of a deep chain: the leaf's constraint does not count
// for the root's order (the links are made directly, as above; the inactive link is never
// activated, so nothing else walks the chain).
TEST_F(ConstraintManagerTest, InactiveAncestorOfADeepChainHidesItsConstraints)
{
    constexpr size_t kDepth = 20000;
    for (bool inactiveLink : {true, false})
    {
        SCOPED_TRACE(inactiveLink);
        std::vector<Transform*> chain;
        for (size_t i = 0; i < kDepth; ++i)
        {
            Transform* node = Node("link", nullptr, Vector3f(0, 0, 0), !(inactiveLink && i == 1));
            if (!chain.empty())
            {
                node->SetParentInternal(chain.back());
                chain.back()->GetChildrenInternal().push_back(node);
            }
            chain.push_back(node);
        }
        Transform* r = Node("R");
        Transform* s = Node("S");
        TestConstraint* q = Constrain<PositionConstraint>(r, "Q", s);
        TestConstraint* root = Constrain<PositionConstraint>(chain.front(), "root", s);
        TestConstraint* leaf = Constrain<RotationConstraint>(chain.back(), "leaf", s);
        RunUpdate();
        EXPECT_EQ(TakeBuilt(), inactiveLink ? "Q root leaf" : "root Q leaf");
        for (TestConstraint* c : {q, root, leaf})
            c->SetEnabled(false);
        for (Transform* node : chain)
        {
            node->SetParentInternal(nullptr);
            node->GetChildrenInternal().clear();
        }
    }
}

// A constraint behaviour whose class is none of the six constraint classes.
class UnlistedConstraint final : public TestConstraint
{
    DECLARE_OBJECT_CLASS(UnlistedConstraint, TestConstraint)
public:
    UnlistedConstraint(MemLabelId label, ObjectCreationMode mode) : TestConstraint(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(UnlistedConstraint, 9748, "", kObjectClassNone)

class ConstraintManagerNoClassesTest : public ConstraintSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(Behaviour::RegisterBehaviourClass("Core"));
        ASSERT_TRUE(ConstraintBehaviour::RegisterClass("Animation"));
        ASSERT_TRUE(TestConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(UnlistedConstraint::RegisterClass("Animation"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        gBuilt.clear();
    }
};

TEST_F(ConstraintManagerNoClassesTest, NothingIsCollectedAndNoTransformChanges)
{
    EXPECT_EQ(FindRuntimeTypeByName("PositionConstraint"), nullptr);
    Transform* a = Node("A");
    Transform* s = Node("S", nullptr, Vector3f(3, 0, 0));
    UnlistedConstraint* c = AddConstraint<UnlistedConstraint>(a, "unlisted");
    c->AddSource(s, 1.0f);
    ConstraintManager* manager = GetConstraintManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetBehaviourCount(), 1u) << "it is registered, just not a constraint class";
    manager->Update();
    EXPECT_EQ(TakeBuilt(), "");
    ExpectNear(a->GetLocalPosition(), Vector3f(0, 0, 0));
}
// The engine's own start: the class list creates the manager, which fills its slot, and the engine
// registers no constraint class, so a frame finds nothing. Releasing the statics clears the slot.
TEST(ConstraintManagerStart, TheEngineClassListStartsTheManagerAndFillsItsSlot)
{
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ConstraintManagerUpdate);
    EXPECT_EQ(GetConstraintManagerIfCreated(), nullptr);
    EXPECT_EQ(slot, nullptr);
    ASSERT_TRUE(InitializeEngineClassList());
    EXPECT_NE(GetConstraintManagerIfCreated(), nullptr);
    ASSERT_NE(slot, nullptr);
    for (const char* name : kConstraintClassNames)
        EXPECT_EQ(FindRuntimeTypeByName(name), nullptr) << name;
    gBuilt.clear();
    slot();
    EXPECT_TRUE(gBuilt.empty());
    CleanupEngineClassList();
    ReleaseRuntimeStatics();
    EXPECT_EQ(GetConstraintManagerIfCreated(), nullptr);
    EXPECT_EQ(slot, nullptr);
}
} // namespace
