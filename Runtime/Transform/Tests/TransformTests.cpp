/*
 * Exercises the transform component and its slot-based hierarchy through the real object, game
 * object and message systems, from re-parenting and path lookup to serialization, copying and
 * random edits. The base fixture registers the types, Node builds named trees, and Order and
 * Children print them as short strings to compare. ExpectConsistent then checks the hierarchy's
 * slot arrays against the links held by the components. Derived fixtures add a ready-made path
 * tree or a numbered message list on top. Recorded messages, fake scene records and installed
 * scene services are process-wide, so they have to be reset before the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/Tests/TransformTestTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccessArray.h"
#include "Runtime/Transform/TransformBindings.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/LogCapture.h"

namespace
{
// Re-parents a transform while its game object deactivates.
class TestReparentOnDeactivate : public Component
{
    DECLARE_OBJECT_CLASS(TestReparentOnDeactivate, Component)
public:
    TestReparentOnDeactivate(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Deactivate(DeactivationMode) override
    {
        if (move != nullptr)
            result = TransformSetParent(*move, target, TransformSetParentMode::kLocalPositionStays) ? 1 : 0;
    }
    // The hook does nothing until move is set, so it can be attached first and armed later. A null
    // target would ask for a move to the root.
    Transform* move = nullptr;
    Transform* target = nullptr;
    // Three states: -1 means the hook never ran, 0 that the re-parent was refused, 1 that it was
    // accepted. Without the -1 a hook that is never called would look like a refusal.
    int result = -1;
};
IMPLEMENT_OBJECT_CLASS(TestReparentOnDeactivate, 9301, "", kObjectClassNone)

// A second kind of transform, as a rect-like subclass would be.
class TestTransformKind : public Transform
{
    DECLARE_OBJECT_CLASS(TestTransformKind, Transform)
public:
    TestTransformKind(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(TestTransformKind, 9302, "", kObjectClassNone)

// Records the transform messages its game object receives.
class TestRecorder : public Component
{
    DECLARE_OBJECT_CLASS(TestRecorder, Component)
public:
    TestRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(TestRecorder, 9303, "", kObjectClassNone)
std::vector<std::string> gMessages;
void OnRecord(Object* receiver, int32_t messageID, MessageData&)
{
    // Gives entries such as "OnTransformParentChanged B", where the name is that of the node
    // carrying the recorder. The cast holds because the callback is registered for TestRecorder
    // only, which is a Component.
    gMessages.push_back(std::string(GetMessageIdentifierByID(messageID)->messageName) + " " +
                        static_cast<Component*>(receiver)->GetName());
}

// Scene bookkeeping stand-in: records the scene of each root it is given.
struct FakeScenes
{
    // Only the address matters: it serves as the opaque handle of the active scene, and the value
    // is not read.
    static inline int active = 0;
    static inline std::vector<std::pair<void*, Transform*>> added;
    static void Add(void* scene, Transform& t)
    {
        added.push_back({scene, &t});
        // Linking the node to itself forms a ring of one, so the root counts as being in a list
        // without a real scene list behind it. Remove undoes this by setting next back to null.
        t.GetSceneRootLink().next = &t.GetSceneRootLink();
        t.SetSceneInternal(scene);
    }
    static void Remove(Transform& t, TransformRootRemovalMode)
    {
        t.GetSceneRootLink().next = nullptr;
        t.SetSceneInternal(nullptr);
    }
    static void* Active() { return &active; }
};

// Builds a unit quaternion from the half angle, in radians. For axis (0,1,0) and angle 0.9 it is
// (0, sin 0.45, 0, cos 0.45), about (0, 0.435, 0, 0.900). The axis is normalized here, so it may
// have another length but must not be zero.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

// Compares component by component with an absolute tolerance, so eps has to grow with the size of
// the numbers compared. A NaN in either vector fails.
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test
{
protected:
    // Order matters: the tables and registry come first, then base classes before the classes
    // derived from them, and the type initializers last. A failed ASSERT leaves SetUp at once;
    // gtest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(TestReparentOnDeactivate::RegisterClass("Core"));
        ASSERT_TRUE(TestTransformKind::RegisterClass("Core"));
        ASSERT_TRUE(TestRecorder::RegisterClass("Core"));
        // The change systems must exist before a test builds its first tree, because a hierarchy
        // copies the dispatch's masks when it is created. A system registered later needs its
        // interest bits set by hand, as SiblingIndexCases does.
        systems.Register();
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }
    void TearDown() override
    {
        // Deletes in reverse order of creation, components before their game objects. The
        // decrement inside the condition keeps the unsigned index from wrapping: with 3 entries it
        // visits 2, 1, 0 and stops. A test that destroys an object itself must first erase it from
        // the list, or it is deleted twice here.
        for (size_t i = transforms.size(); i-- > 0;)
            DeleteObjectInternal(transforms[i]);
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        CallRuntimeTypeCleanups();
        systems.Unregister();
        // Has to run after the deletions and before the tables are destroyed. It fails for an
        // object that a test produced but neither listed nor deleted.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // The records go with the test.
        std::vector<std::string>().swap(gMessages);
        // Swapping with an empty temporary releases the buffer too, while clear() would keep the
        // capacity allocated beyond the test.
        std::vector<std::pair<void*, Transform*>>().swap(FakeScenes::added);
    }

    template <class T>
    T* Produce()
    {
        // The result is in no cleanup list yet. The caller must add it to transforms or objects,
        // or the live object count in TearDown fails.
        return static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(),
                                                     0, kMemBaseObject, kCreateObjectDefault));
    }
    // A game object named name with a transform, below parent (keeping local values).
    Transform* Node(const char* name, Transform* parent = nullptr,
                    const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = Produce<GameObject>();
        go->SetName(name);
        // Game objects are listed in creation order, so the second Node call of a test is
        // objects[1]. ReplacedTransformTakesOverSlotAndLinks depends on that.
        objects.push_back(go);
        Transform* t = Produce<Transform>();
        t->Reset();
        // The position is stored before the transform is attached or parented, and the parenting
        // below keeps local values, so it is relative to the parent. Node("C", b, (0,1,0)) below a
        // B at (1,2,3) therefore ends up at (1,3,3) in the world.
        t->SetSerializedTRS(position, Quaternionf::identity(), Vector3f(1, 1, 1));
        transforms.push_back(t);
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays));
        }
        return t;
    }
    // Slots of the tree in depth-first order, as names.
    static std::string Order(Transform& root)
    {
        // Needs a transform that already has a hierarchy. One that was detached, or whose parent
        // was deleted, has none until it is built again.
        TransformHierarchy* h = root.GetHierarchyInternal();
        std::string order;
        // The next links run on past the end of a subtree when root is not the top of the tree, so
        // the walk also stops after subtreeSizes[root] slots. That count also ends it if the links
        // ever formed a loop.
        for (int32_t s = root.GetSlotInternal(), n = 0;
             s >= 0 && n < static_cast<int32_t>(h->subtreeSizes[root.GetSlotInternal()]);
             s = h->nextIndices[s], ++n)
            order += h->transforms[s]->GetName();
        return order;
    }
    // Overwrites only the child list and leaves the children's parent links and the slots as they
    // are, which is how tests forge inconsistent stored data.
    static void SetChildren(Transform& t, std::initializer_list<Transform*> children)
    {
        t.GetChildrenInternal().assign(children.begin(), children.end());
    }
    static std::string Children(Transform& t)
    {
        std::string names;
        // A null entry prints as "-", so "-C" means a list of two whose first reference is null.
        for (Transform* c : t.GetChildrenInternal())
            names += c != nullptr ? c->GetName() : "-";
        return names;
    }
    // Whether parent indices and subtree sizes agree with the components' links.
    static void ExpectConsistent(Transform& root)
    {
        // Pass the top of a tree: the checks expect slot 0 and walk the next links from there
        // until -1. The ASSERTs only leave this helper, so the calling test carries on after a
        // failure.
        TransformHierarchy* h = root.GetHierarchyInternal();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(root.GetSlotInternal(), 0);
        EXPECT_EQ(h->subtreeSizes[0], TransformCountSubtree(root));
        for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
        {
            Transform* t = h->transforms[s];
            ASSERT_NE(t, nullptr);
            // Both directions are checked: the slot names the transform and the transform names
            // the slot. A move that updated just one side would otherwise go unnoticed until a
            // later operation used the stale index.
            EXPECT_EQ(t->GetHierarchyInternal(), h);
            EXPECT_EQ(t->GetSlotInternal(), s);
            EXPECT_EQ(h->parentIndices[s], t->GetParent() ? t->GetParent()->GetSlotInternal() : -1);
            // Subtree sizes are compared at every slot, not just at the root, since a move has to
            // adjust the sizes of all ancestors on both the old and the new side.
            EXPECT_EQ(h->subtreeSizes[s], TransformCountSubtree(*t));
        }
    }

    TestChangeSystems systems;
    std::vector<Object*> objects;
    // Holds components of other kinds as well, such as hooks and recorders. What matters is that
    // these are deleted before the game objects in objects.
    std::vector<Object*> transforms;
};

TEST_F(TransformTest, NewTransformsReportHasChangedUntilCleared)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    EXPECT_TRUE(b->GetHasChanged());
    // Only B's flag is cleared, and the clearing is verified, so the later true can come only from
    // A's move.
    b->SetHasChanged(false);
    EXPECT_FALSE(b->GetHasChanged());
    a->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(b->GetHasChanged()) << "an ancestor's move changes the child's world position";
}

TEST_F(TransformTest, SetParentRefusalsChangeNothing)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", b);
    LogCapture capture;
    // B already is A's child, so this succeeds without doing anything; the refusals begin with the
    // next call. A below its own grandchild C and B below itself would both close a cycle.
    EXPECT_TRUE(TransformSetParent(*b, a, TransformSetParentMode::kWorldPositionStays));
    EXPECT_FALSE(TransformSetParent(*a, c, TransformSetParentMode::kWorldPositionStays));
    EXPECT_FALSE(TransformSetParent(*b, b, TransformSetParentMode::kWorldPositionStays));
    Transform* doomed = Node("X");
    // Once destruction has begun, the transform is refused both as a new parent and as the one
    // being moved.
    GameObjectWillDestroy(doomed->GetGameObject());
    EXPECT_FALSE(TransformSetParent(*c, doomed, TransformSetParentMode::kWorldPositionStays));
    EXPECT_FALSE(TransformSetParent(*doomed, c, TransformSetParentMode::kWorldPositionStays));
    // These refusals are silent and show only in the return value, unlike a re-parent during
    // deactivation, which logs an error.
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_EQ(Order(*a), "ABC");
    ExpectConsistent(*a);
}

TEST_F(TransformTest, SetParentDuringDeactivationIsRefusedWithError)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* other = Node("X");
    // The objects are activated first so that switching A off below is a real change and reaches
    // the hook's Deactivate.
    for (Object* go : objects)
        GameObjectSetActive(*static_cast<GameObject*>(go), 1);
    auto* hook = Produce<TestReparentOnDeactivate>();
    // The hook goes into the component list so TearDown deletes it along with the transforms.
    transforms.push_back(hook);
    ASSERT_TRUE(GameObjectAddComponentInternal(a->GetGameObject(), hook));
    hook->move = b;
    hook->target = other;
    LogCapture capture;
    GameObjectSetActive(a->GetGameObject(), 0);
    EXPECT_EQ(hook->result, 0);
    EXPECT_EQ(capture.Count("while activating or deactivating"), 1u);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(Order(*a), "AB");
    EXPECT_EQ(Order(*other), "X");
}

TEST_F(TransformTest, KeepWorldPoseOrLocalValues)
{
    Transform* p = Node("P", nullptr, Vector3f(1, 2, 3));
    p->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 0.9f));
    p->SetLocalScale(Vector3f(2, 2, 2));
    Transform* q = Node("Q", nullptr, Vector3f(-5, 0, 1));
    q->SetLocalRotation(AxisAngle(Vector3f(1, 0, 1), -0.3f));
    // All scales here are uniform, so no shear arises and the lossy scale can be restored exactly
    // in principle. T has a world scale of 2 below P; below Q it needs a local scale of 4, since 4
    // * 0.5 = 2.
    q->SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    Transform* t = Node("T", p, Vector3f(1, 1, 0));

    const Vector3f position = t->GetPosition();
    const Quaternionf rotation = t->GetRotation();
    const Vector3f scale = t->GetLossyScale();
    ASSERT_TRUE(TransformSetParent(*t, q, TransformSetParentMode::kWorldPositionStays));
    ExpectNear(t->GetPosition(), position);
    // q and -q describe the same rotation, so the absolute value of the dot product is compared
    // with 1 instead of the components.
    EXPECT_NEAR(std::fabs(Dot(t->GetRotation(), rotation)), 1.0f, 1e-4f);
    ExpectNear(t->GetLossyScale(), scale);

    ASSERT_TRUE(TransformSetParent(*t, p, TransformSetParentMode::kLocalPositionStays));
    const Vector3f local = t->GetLocalPosition();
    ASSERT_TRUE(TransformSetParent(*t, nullptr, TransformSetParentMode::kLocalPositionStays));
    // Exact equality is intended: local values that stay are not recomputed, and for a root
    // without a parent the world position is the local one.
    EXPECT_EQ(t->GetLocalPosition(), local);
    EXPECT_EQ(t->GetPosition(), local);
}

TEST_F(TransformTest, RootMovedIntoAnotherTreeGetsNewSlots)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* r = Node("R");
    Transform* s = Node("S", r);
    Transform* lone = Node("L");
    ASSERT_EQ(a->GetHierarchyInternal()->capacity, 4u)
        << "adding B to a full hierarchy of 1 doubled the need of 2";
    struct Seen
    {
        // The callback overwrites kinds but adds up count, so kinds shows the last notification
        // and count the slots over all of them.
        TransformHierarchyChangeKind kinds = TransformHierarchyChangeKind::kNone;
        size_t count = 0;
    } seen;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    int32_t system = dispatch.RegisterSystem(
        "kTransformAccessArrayChangeHandle", TransformHierarchyChangeKind::kSlotsReassigned,
        [](const TransformAccess*, size_t count, TransformHierarchyChangeKind kinds, void* user)
        {
            static_cast<Seen*>(user)->kinds = kinds;
            static_cast<Seen*>(user)->count += count;
        },
        &seen);
    // Interest is set for R and S only, the two slots about to move. The expected count of 2 thus
    // shows that A and B, which stay in place, are not reported.
    for (Transform* t : {r, s})
        TransformHierarchyChangeDispatch::SetInterest(t->GetHierarchyInternal(), t->GetSlotInternal(), system,
                                                      true);

    ASSERT_TRUE(TransformSetParent(*r, b, TransformSetParentMode::kWorldPositionStays));
    // The callback receives the full set of kinds of the change: kParent is included although the
    // system registered for kSlotsReassigned alone.
    EXPECT_EQ(seen.kinds,
              TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(seen.count, 2u);
    EXPECT_EQ(r->GetHierarchyInternal(), a->GetHierarchyInternal());
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 4u) << "2 used + 2 moved fit exactly";
    EXPECT_EQ(Order(*a), "ABRS");
    ASSERT_TRUE(TransformSetParent(*lone, a, TransformSetParentMode::kWorldPositionStays));
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 10u) << "full: grows to twice the 5 needed";
    EXPECT_EQ(Order(*a), "ABRSL");
    EXPECT_EQ(Children(*b), "R");
    ExpectConsistent(*a);
    // The callback writes to the local variable seen, so the system must be gone before this
    // function returns.
    dispatch.UnregisterSystem(&system);
}

TEST_F(TransformTest, MovesWithinAndAcrossTreesKeepSlotsConsistent)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", b);
    Transform* d = Node("D", a);
    Transform* x = Node("X");
    Node("Y", x);
    ASSERT_TRUE(TransformSetParent(*b, d, TransformSetParentMode::kWorldPositionStays)); // same tree
    // B takes its child C along and lands behind D, which gives A, D, B, C. The next move takes
    // D's whole subtree of three behind Y in the other tree.
    EXPECT_EQ(Order(*a), "ADBC");
    ExpectConsistent(*a);
    ASSERT_TRUE(TransformSetParent(*d, x, TransformSetParentMode::kWorldPositionStays)); // across trees
    EXPECT_EQ(Order(*a), "A");
    EXPECT_EQ(Order(*x), "XYDBC");
    ExpectConsistent(*a);
    ExpectConsistent(*x);
    ASSERT_TRUE(
        TransformSetParent(*b, nullptr, TransformSetParentMode::kWorldPositionStays)); // becomes a root
    // A subtree that becomes a root gets a hierarchy sized exactly for it, here B and C. Only
    // growing a full hierarchy doubles the need.
    EXPECT_EQ(b->GetHierarchyInternal()->capacity, 2u);
    EXPECT_EQ(Order(*b), "BC");
    EXPECT_EQ(c->GetParent(), b);
    ExpectConsistent(*b);
    ExpectConsistent(*x);
}

TEST_F(TransformTest, ReparentMarksParentChangeSystems)
{
    Transform* a = Node("A");
    Transform* b = Node("B");
    Transform* c = Node("C", b);
    // Only type-bound interest is set by the tree itself; make every slot interested.
    TransformHierarchy* moved = c->GetHierarchyInternal();
    // The bits are set in B's hierarchy before the move, while the checks below read A's. They
    // pass only if the interest masks travel with the slots. The loop runs over the capacity, so
    // free slots are covered too.
    for (size_t i = 0; i < moved->capacity; ++i)
        moved->interestMasks[i] = ~uint64_t(0);
    ClearChanged(moved);
    ASSERT_TRUE(TransformSetParent(*b, a, TransformSetParentMode::kLocalPositionStays));
    TransformHierarchy* h = a->GetHierarchyInternal();
    const uint64_t parentBit = systems.Bit(systems.parent);
    EXPECT_NE(h->changedMasks[b->GetSlotInternal()] & parentBit, 0u);
    // C is marked although its direct parent is still B: a re-parent reports the whole moved
    // subtree. The new parent A is not marked.
    EXPECT_NE(h->changedMasks[c->GetSlotInternal()] & parentBit, 0u);
    EXPECT_EQ(h->changedMasks[a->GetSlotInternal()] & parentBit, 0u);
}

TEST_F(TransformTest, SiblingIndexCases)
{
    Transform* p = Node("P");
    Transform* a = Node("A", p);
    Transform* b = Node("B", p);
    Node("b", b);
    Transform* c = Node("C", p);
    TransformHierarchy* h = p->GetHierarchyInternal();
    const int32_t sibling =
        GetTransformChangeDispatch().RegisterSystem("sibling", TransformChangeMask::kSiblingOrder);
    // The dispatch's masks were copied at creation; set the bit where the test reads it.
    for (size_t i = 0; i < h->capacity; ++i)
        h->interestMasks[i] |= uint64_t(1) << sibling;

    // The nodes were just created and still carry change bits, which have to go before the
    // combined mask can prove that nothing happened.
    ClearChanged(h);
    TransformSetSiblingIndex(*b, 1, true);
    EXPECT_EQ(h->combinedChangedMask, 0u) << "the index it already has changes nothing";
    // C is already last, yet asking for the last index is not treated as "no change", unlike
    // giving B its current index 1 above.
    TransformSetSiblingIndex(*c, kTransformLastSiblingIndex, true);
    EXPECT_EQ(Children(*p), "ABC");
    EXPECT_NE(h->changedMasks[c->GetSlotInternal()] & (uint64_t(1) << sibling), 0u)
        << "re-inserted, still notified";
    // An index past the end is clamped, so with three children 57 means last and A moves behind C.
    // B's child b moves with B in the slot order, giving P, B, b, C, A.
    TransformSetSiblingIndex(*a, 57, true);
    EXPECT_EQ(Children(*p), "BCA");
    EXPECT_EQ(Order(*p), "PBbCA");
    TransformSetSiblingIndex(*a, 0, true);
    // Starting from B, C, A, the previous call gives A, B, C and this one A, C, B.
    TransformSetSiblingIndex(*c, 1, true);
    EXPECT_EQ(Children(*p), "ACB");
    EXPECT_EQ(Order(*p), "PACBb");
    ExpectConsistent(*p);
    // UnregisterSystem takes a pointer to a changeable handle, and sibling is const, so a copy is
    // passed.
    int32_t unregister = sibling;
    GetTransformChangeDispatch().UnregisterSystem(&unregister);
}

TEST_F(TransformTest, CheckConsistencyRepairsChildren)
{
    Transform* p = Node("P");
    Transform* a = Node("A");
    Transform* b = Node("B");
    Transform* stranger = Node("S");
    // Only the parent links are set here, and the child list is then broken by hand. In {null, A,
    // S, A, A} the null cannot be loaded, S does not name P as its parent, and the two extra A
    // entries yield a single message. B names P but is missing from the list, and ends up behind
    // A.
    a->SetParentInternal(p);
    b->SetParentInternal(p);
    SetChildren(*p, {nullptr, a, stranger, a, a});
    LogCapture capture;
    p->CheckConsistency();
    b->CheckConsistency();
    EXPECT_EQ(Children(*p), "AB");
    EXPECT_EQ(capture.Count("can't be loaded"), 1u);
    EXPECT_EQ(capture.Count("has another parent"), 1u);
    EXPECT_EQ(capture.Count("linked multiple times"), 1u);
}

TEST_F(TransformTest, CheckConsistencyCleansSerializedValues)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Quaternionf stored, expected;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 0, 0, 1.000001f}, {0, 0, 0, 1.000001f}},
        {{kNaN, 0, 0, 1}, {0, 0, 0, 1}},
    };
    Transform* t = Node("T");
    for (const auto& c : cases)
    {
        t->SetSerializedTRS(Vector3f(kNaN, std::numeric_limits<float>::infinity(), 1), c.stored,
                            Vector3f(1, kNaN, 1));
        t->CheckConsistency();
        EXPECT_EQ(t->GetSerializedRotation(), c.expected);
        // Non-finite components are replaced one by one with 0 and the finite ones are kept. This
        // holds for the scale as well, where the replacement is 0 and not 1.
        EXPECT_EQ(t->GetSerializedPosition(), Vector3f(0, 0, 1));
        EXPECT_EQ(t->GetSerializedScale(), Vector3f(1, 0, 1));
    }
}

TEST_F(TransformTest, ParentCycleIsBrokenWithAnError)
{
    Transform* a = Node("A");
    Transform* b = Node("B");
    Transform* c = Node("C");
    // Stored links a -> b -> c -> b (c's parent is b, b's parent is c).
    a->SetParentInternal(b);
    b->SetParentInternal(c);
    c->SetParentInternal(b);
    SetChildren(*b, {a, c});
    SetChildren(*c, {b});
    LogCapture capture;
    // Following the parent links from A would run b, c, b, c without end. The lookup notices this,
    // logs one error and cuts a link so that some transform becomes the root. The test leaves open
    // which link is cut.
    Transform& root = TransformGetRoot(*a);
    EXPECT_EQ(capture.Count("cycle"), 1u);
    EXPECT_EQ(root.GetParent(), nullptr);
    // A count of three requires the child lists to match the cut, with none of the transforms lost
    // or counted twice.
    EXPECT_EQ(TransformCountSubtree(root), 3u);
    EXPECT_TRUE(TransformIsChildOf(*a, root));
    capture.Clear();
    // The repair lasts, so a second check finds no cycle to report.
    a->CheckConsistency();
    EXPECT_EQ(capture.Count("cycle"), 0u);
}

class TransformPathTest : public TransformTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since Node needs the registered types. The tree is A with
        // children B and X, C below B, and two more roots, Player and PlayerHUD, the latter with a
        // child Score. One root's name starts with the other's so that matching by prefix alone
        // would show up.
        TransformTest::SetUp();
        root = Node("A");
        Transform* b = Node("B", root);
        Node("X", root);
        Node("C", b);
        player = Node("Player");
        hud = Node("PlayerHUD");
        score = Node("Score", hud);
        // Path lookup starts from active objects, so the nodes have to be activated before a test
        // can find them.
        for (Object* go : objects)
            GameObjectSetActive(*static_cast<GameObject*>(go), 1);
    }
    Transform* root = nullptr;
    Transform* player = nullptr;
    Transform* hud = nullptr;
    Transform* score = nullptr;
};

TEST_F(TransformPathTest, FindByPath)
{
    // Turns a null result into the text "null", so a failed expectation prints a name instead of
    // dereferencing null.
    auto name = [](Transform* t) { return std::string(t != nullptr ? t->GetName() : "null"); };
    EXPECT_EQ(name(GameObjectFindByPath("A/B")), "B");
    EXPECT_EQ(name(GameObjectFindByPath("/A/B/C")), "C");
    EXPECT_EQ(name(GameObjectFindByPath("B/C")), "C") << "relative paths start at any active object";
    EXPECT_EQ(name(GameObjectFindByPath("/B/C")), "null") << "absolute paths start at a root";
    EXPECT_EQ(name(GameObjectFindByPath("PlayerHUD/Score")), "Score");
    // Player has no child Score; only PlayerHUD has one. A null here shows that the search did not
    // stray to the root with the longer name.
    EXPECT_EQ(GameObjectFindByPath("Player/Score"), nullptr);
    EXPECT_EQ(name(GameObjectFindByPath("Player")), "Player");
    EXPECT_EQ(GameObjectFindByPath("/"), nullptr);
    EXPECT_EQ(GameObjectFindByPath(""), nullptr);
}

TEST_F(TransformPathTest, RootMatchRequiresAWholeName)
{
    // "Player" matches the first six characters, but the next one is 'H' and not '/', so this is
    // no match. In the case below only a trailing '/' is left after the name, and the root itself
    // is the result.
    EXPECT_EQ(TransformFindRootMatch("PlayerHUD/Score", player->GetGameObject(), false), nullptr);
    EXPECT_EQ(TransformFindRootMatch("Player/", player->GetGameObject(), false), player);
    EXPECT_EQ(TransformFindRootMatch("PlayerHUD/Score", hud->GetGameObject(), true), score);
}

TEST_F(TransformPathTest, FindRelativeAndBuildPath)
{
    Transform* b = root->GetChild(0);
    Transform* c = b->GetChild(0);
    EXPECT_EQ(TransformFindRelative(*b, "../X", true), root->GetChild(1));
    EXPECT_EQ(TransformFindRelative(*b, "..", true), root);
    // Stepping above the root gives null, even when more path follows as in the next line. A
    // leading '/' instead restarts at the root of the tree, so C can reach X two levels up.
    EXPECT_EQ(TransformFindRelative(*root, "..", true), nullptr);
    EXPECT_EQ(TransformFindRelative(*root, "../X", true), nullptr);
    EXPECT_EQ(TransformFindRelative(*c, "/A/X", true), root->GetChild(1));
    // An empty relative path means the starting transform itself, whereas GameObjectFindByPath
    // returns null for an empty path.
    EXPECT_EQ(TransformFindRelative(*root, "", true), root);
    core::string path;
    // The transform given as root is left out of the path. Building the path of the root itself
    // therefore yields an empty string.
    TransformBuildPath(path, *c, root);
    EXPECT_STREQ(path.c_str(), "B/C");
    core::string self;
    TransformBuildPath(self, *root, root);
    EXPECT_STREQ(self.c_str(), "");
}

TEST_F(TransformTest, DetachFromParentFreesTheSlots)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", b);
    Node("D", a);
    TransformDetachFromParent(*b);
    EXPECT_EQ(Children(*a), "D");
    EXPECT_EQ(Order(*a), "AD");
    // The whole subtree leaves the hierarchy: B and its child C both end up without one, and A's
    // tree closes up to A and D.
    EXPECT_EQ(b->GetHierarchyInternal(), nullptr);
    EXPECT_EQ(c->GetHierarchyInternal(), nullptr);
    ExpectConsistent(*a);
}

TEST_F(TransformTest, StreamedFormRoundTripsValuesAndLinks)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", a);
    a->SetLocalPosition(Vector3f(1, 2, 3));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*a, bytes, kNoTransferInstructionFlags));
    // m_GameObject, ten floats, the children count and two references, then m_Father.
    constexpr size_t kReference = 12, kFirstChild = kReference + 40 + 4;
    // kFirstChild is 12 + 40 + 4 = 56, and two child references plus m_Father add 36, for 92 bytes
    // in total. A new stored field changes this size and all offsets derived from it.
    ASSERT_EQ(bytes.size(), kFirstChild + 3 * kReference);
    int32_t count = 0;
    // The children count takes the four bytes right before the first child reference, at offset
    // 52.
    std::memcpy(&count, bytes.data() + kFirstChild - 4, 4);
    EXPECT_EQ(count, 2);
    float x = 0;
    // The rotation's four floats come right after the 12-byte reference, so the position's x is at
    // 12 + 16 = 28.
    std::memcpy(&x, bytes.data() + kReference + 16, 4);
    EXPECT_EQ(x, 1.0f) << "the hierarchy's value is pulled before writing";

    Transform* copy = Produce<Transform>();
    transforms.push_back(copy);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kNoTransferInstructionFlags));
    EXPECT_EQ(copy->GetSerializedPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(Children(*copy), "BC");
    EXPECT_EQ(copy->GetParent(), nullptr);

    // A stored reference to a game object instead of a transform reads as null.
    // In memory the reference carries the instance ID in its file ID.
    int32_t reference = 0;
    std::memcpy(&reference, bytes.data() + kFirstChild, 4);
    ASSERT_EQ(reference, b->GetInstanceID());
    // The ID belongs to a live object of the wrong type, so the reference resolves but does not
    // fit. The entry is kept as null instead of being dropped, hence "-C" and not "C".
    reference = c->GetGameObject().GetInstanceID();
    std::memcpy(bytes.data() + kFirstChild, &reference, 4);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kNoTransferInstructionFlags));
    EXPECT_EQ(Children(*copy), "-C");
}

TEST_F(TransformTest, ReplacedTransformTakesOverSlotAndLinks)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a, Vector3f(1, 2, 3));
    Transform* c = Node("C", b, Vector3f(0, 1, 0));
    const Vector3f world = c->GetPosition();
    Transform* replacement = Produce<TestTransformKind>();
    replacement->Reset();
    // Replacing ends B's life, so B must leave the cleanup list first, and the replacement takes
    // its place there.
    transforms.erase(std::find(transforms.begin(), transforms.end(), b));
    transforms.push_back(replacement);
    ASSERT_TRUE(GameObjectReplaceTransform(*static_cast<GameObject*>(objects[1]), replacement));
    EXPECT_EQ(replacement->GetParent(), a);
    EXPECT_EQ(a->GetChild(0), replacement);
    EXPECT_EQ(c->GetParent(), replacement);
    EXPECT_EQ(replacement->GetLocalPosition(), Vector3f(1, 2, 3));
    // Exact equality works because the replacement takes over B's slot with its values; C stays at
    // (1,3,3) without being recomputed from a changed parent.
    EXPECT_EQ(c->GetPosition(), world);
    ExpectConsistent(*a);
}

TEST_F(TransformTest, SecondTransformIsMergedIntoTheFirst)
{
    Transform* a = Node("A");
    Transform* c = Node("C", a);
    GameObject& go = a->GetGameObject();
    Transform* second = Produce<Transform>();
    second->Reset();
    // Puts the second transform straight into the component list, a state that the consistency
    // check then has to resolve.
    ASSERT_TRUE(GameObjectAppendComponentPair(go, second));
    // IDs are noted together with the pointers because the check destroys one of the two
    // transforms. The test does not prescribe which one survives.
    const std::pair<int32_t, Object*> candidates[] = {{a->GetInstanceID(), a},
                                                      {second->GetInstanceID(), second}};
    transforms.push_back(second);
    LogCapture capture;
    go.CheckConsistency();
    size_t alive = 0;
    for (const auto& [id, pointer] : candidates)
    {
        // A dead transform is recognized by its ID and then erased by comparing pointer values;
        // its memory is not touched.
        if (ObjectFromInstanceID(id) == nullptr)
            transforms.erase(std::find(transforms.begin(), transforms.end(), pointer));
        else
            ++alive;
    }
    ASSERT_EQ(alive, 1u);
    Transform* kept = static_cast<Transform*>(GameObjectGetTransform(go));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(c->GetParent(), kept);
    EXPECT_EQ(Children(*kept), "C");
    EXPECT_EQ(TransformGetHierarchyCount(*kept), 2u);
    ExpectConsistent(*kept);
}

TEST_F(TransformTest, NewRootJoinsTheOldRootsScene)
{
    // Static, because the installed pointer has to stay valid for as long as the services are in
    // use. The lambda fills the table once.
    static const TransformSceneServices services = []
    {
        TransformSceneServices s;
        s.addRootTransform = &FakeScenes::Add;
        s.removeRootTransform = &FakeScenes::Remove;
        s.getActiveScene = &FakeScenes::Active;
        return s;
    }();
    InstallTransformSceneServices(&services);
    FakeScenes::added.clear();
    Transform* a = Node("A");
    ASSERT_EQ(FakeScenes::added.size(), 1u);
    EXPECT_EQ(a->GetSceneInternal(), FakeScenes::Active());
    int otherScene = 0;
    // A moves to a scene other than the active one. Otherwise B, on becoming a root, would get the
    // same handle whether it followed its old root or the active scene.
    a->SetSceneInternal(&otherScene);
    Transform* b = Node("B", a);
    EXPECT_FALSE(b->GetSceneRootLink().IsLinked()) << "a transform with a parent is no scene root";
    ASSERT_TRUE(TransformSetParent(*b, nullptr, TransformSetParentMode::kWorldPositionStays));
    EXPECT_EQ(b->GetSceneInternal(), &otherScene);
    EXPECT_EQ(TransformGetScene(*b), &otherScene);
    // The services are process-wide, so they are taken out again before TearDown deletes the nodes
    // and the next test begins.
    InstallTransformSceneServices(nullptr);
}

// Records each root's removal from its scene with the reason given.
struct RootRemovals
{
    // The service is a plain function pointer without user data, so the target vector is reached
    // through this static pointer. It must be set before the services are installed.
    static inline std::vector<std::pair<Transform*, TransformRootRemovalMode>>* seen = nullptr;
    static void Remove(Transform& t, TransformRootRemovalMode mode) { seen->push_back({&t, mode}); }
};

TEST_F(TransformTest, RootsLeaveTheirSceneWithTheReason)
{
    std::vector<std::pair<Transform*, TransformRootRemovalMode>> removed;
    RootRemovals::seen = &removed;
    TransformSceneServices services;
    services.removeRootTransform = &RootRemovals::Remove;
    InstallTransformSceneServices(&services);
    Transform* a = Node("A");
    Transform* b = Node("B");
    ASSERT_TRUE(TransformSetParent(*b, a, TransformSetParentMode::kWorldPositionStays));
    // Only B is listed: it stops being a root when it gets a parent, while A remains one.
    EXPECT_EQ(removed, (std::vector<std::pair<Transform*, TransformRootRemovalMode>>{
                           {b, TransformRootRemovalMode::kReparented}}));

    removed.clear();
    Transform* c = Node("C");
    // C is taken off the cleanup list before its deletion so that TearDown does not delete it a
    // second time.
    transforms.erase(std::find(transforms.begin(), transforms.end(), c));
    DeleteObjectInternal(c);
    EXPECT_EQ(removed, (std::vector<std::pair<Transform*, TransformRootRemovalMode>>{
                           {c, TransformRootRemovalMode::kDestroyedOrReplaced}}));
    // Must happen before removed goes out of scope. TearDown runs after this body and deletes A,
    // and a service still installed would write into the dead vector.
    InstallTransformSceneServices(nullptr);
    RootRemovals::seen = nullptr;
}

class TransformMessageTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        messages.assign(std::begin(list), std::end(list));
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetClassRuntimeType(), messages);
        // The recorder listens to the three transform messages only. The two component-list
        // messages are numbered as well, because Transform registers its own callbacks for them.
        for (MessageIdentifier* m : list)
            if (m != &kDidAddComponent && m != &kDidRemoveComponent)
                handler.RegisterCallback(TestRecorder::GetClassRuntimeType(), *m, &OnRecord, nullptr);
        Transform::InitializeClass(); // registers its component-list callbacks now that messages are numbered
        // Resolving comes after all callbacks are registered, both the recorder's and those added
        // by InitializeClass.
        handler.Resolve();
        gMessages.clear();
    }
    void TearDown() override
    {
        // The base TearDown runs first, so objects are deleted while the message handler still
        // exists. Resetting the IDs afterwards lets the next SetUp number the same global
        // identifiers afresh.
        TransformTest::TearDown();
        CleanupMessageHandler(GetMessageHandler());
        for (MessageIdentifier* m : list)
            m->messageID = kMessageIDNotNumbered;
    }
    Transform* RecordedNode(const char* name, Transform* parent = nullptr)
    {
        Transform* t = Node(name, parent);
        TestRecorder* recorder = Produce<TestRecorder>();
        // The recorder is attached after the node has its parent, so it misses its own first
        // parenting. Adding a child later does reach the parent's recorder, which is why tests
        // clear gMessages after building their tree.
        transforms.push_back(recorder);
        EXPECT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), recorder));
        return t;
    }

    // The getters return const references, but the handler needs changeable identifiers to write
    // the message numbers into them.
    MessageIdentifier* list[5] = {&kDidAddComponent, &kDidRemoveComponent,
                                  const_cast<MessageIdentifier*>(&GetOnBeforeTransformParentChangedMessage()),
                                  const_cast<MessageIdentifier*>(&GetOnTransformParentChangedMessage()),
                                  const_cast<MessageIdentifier*>(&GetOnTransformChildrenChangedMessage())};
    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
};

TEST_F(TransformMessageTest, ReparentingSendsParentAndChildrenMessages)
{
    Transform* a = RecordedNode("A");
    Transform* b = RecordedNode("B", a);
    RecordedNode("C", b);
    Transform* x = RecordedNode("X");
    gMessages.clear();
    ASSERT_TRUE(TransformSetParent(*b, x, TransformSetParentMode::kWorldPositionStays));
    // The exact order is part of the check: the "before" message goes to the whole moved subtree,
    // parent first, then the "after" message to the same nodes, and last the children message to
    // the old and then the new parent.
    EXPECT_EQ(gMessages, (std::vector<std::string>{
                             "OnBeforeTransformParentChanged B", "OnBeforeTransformParentChanged C",
                             "OnTransformParentChanged B", "OnTransformParentChanged C",
                             "OnTransformChildrenChanged A", "OnTransformChildrenChanged X"}));
    gMessages.clear();
    EXPECT_TRUE(TransformSetParent(*b, x, TransformSetParentMode::kWorldPositionStays));
    EXPECT_FALSE(TransformSetParent(*x, b->GetChild(0), TransformSetParentMode::kWorldPositionStays));
    // The same parent, a refused cycle and the current index all stay silent. The explicit last
    // index below notifies X even though B is its only child, matching the re-insertion seen in
    // SiblingIndexCases.
    TransformSetSiblingIndex(*b, 0, true);
    EXPECT_TRUE(gMessages.empty());
    TransformSetSiblingIndex(*b, kTransformLastSiblingIndex, true);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"OnTransformChildrenChanged X"}));
}

TEST_F(TransformMessageTest, ComponentsBoundToSystemsSetTheSlotsInterest)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterTypeBoundSystem("recorders", TestRecorder::GetClassRuntimeType(),
                                                      TransformChangeMask::kWorldPosition);
    // Each system owns one bit of a 64-bit mask. The 1 is widened before the shift because
    // shifting a plain int would fail for higher system numbers.
    const uint64_t bit = uint64_t(1) << system;
    Transform* a = RecordedNode("A");
    TransformHierarchy* h = a->GetHierarchyInternal();
    // The bit is cleared by hand so that its return can only come from the message sent below.
    h->interestMasks[a->GetSlotInternal()] &= ~bit;
    // The engine's add path announces the component to its game object.
    MessageData added(a->GetGameObject().GetComponentList()[1].component, Component::GetClassRuntimeType());
    GameObjectSendMessage(a->GetGameObject(), kDidAddComponent, added);
    EXPECT_NE(h->interestMasks[a->GetSlotInternal()] & bit, 0u);
    // Index 1 is the recorder, since the transform was added first at index 0. With the last
    // component of the bound type gone, the slot's interest bit goes too.
    ASSERT_TRUE(GameObjectRemoveComponentAt(a->GetGameObject(), 1));
    EXPECT_EQ(h->interestMasks[a->GetSlotInternal()] & bit, 0u);
    dispatch.UnregisterSystem(&system);
}

TEST_F(TransformTest, TypeTreeListsTheStoredFields)
{
    Transform* t = Node("T");
    // Lists the root as "name type", then its direct children as "name type flags". The two
    // alignment flags are masked out so that the expected numbers hold only the remaining ones.
    auto fields = [t](uint32_t options)
    {
        TypeTree tree;
        BuildObjectTypeTree(*t, tree, options);
        std::vector<std::string> out;
        TypeTreeIterator root(&tree, 0);
        out.push_back(std::string(root.Name()) + " " + root.Type());
        for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
            if (std::string(it.Name()) != "m_GameObject") // the component's own field
                out.push_back(
                    std::string(it.Name()) + " " + it.Type() + " " +
                    std::to_string(it.GetNode().m_MetaFlag & ~uint32_t(kMetaAlignAfter | kMetaChildAligns)));
        return out;
    };
    EXPECT_EQ(fields(kNoTransferInstructionFlags),
              (std::vector<std::string>{"Base Transform", "m_LocalRotation Quaternionf 0",
                                        "m_LocalPosition Vector3f 2097152", "m_LocalScale Vector3f 2097152",
                                        "m_Children vector 65", "m_Father PPtr<Transform> 1"}));
    // Copying state leaves out m_Children and m_Father, so the links to other transforms are not
    // part of it.
    EXPECT_EQ(
        fields(kTransferCopyState),
        (std::vector<std::string>{"Base Transform", "m_LocalRotation Quaternionf 0",
                                  "m_LocalPosition Vector3f 2097152", "m_LocalScale Vector3f 2097152"}));
}

TEST_F(TransformTest, HierarchyCapacityChangesKeepTheTree)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Node("C", b);
    Node("D", a);
    LogCapture capture;
    EXPECT_FALSE(TransformSetHierarchyCapacity(*b, 3));
    EXPECT_TRUE(capture.Contains("below the 4 transforms"));
    // Called on B but applied to the hierarchy B shares with the whole tree, so A's capacity
    // changes as well. A capacity of 3 was refused above because four transforms are in use.
    ASSERT_TRUE(TransformSetHierarchyCapacity(*b, 10));
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 10u);
    EXPECT_EQ(TransformGetHierarchyCount(*b), 4u);
    EXPECT_EQ(Order(*a), "ABCD");
    ExpectConsistent(*a);
    TransformEnsureHierarchyCapacity(*a, 6);
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 10u) << "4 used + 6 fit";
    // The argument is the number of additional slots, not the total. 4 used + 7 = 11 exceeds 10,
    // so the hierarchy grows to twice the need, 22.
    TransformEnsureHierarchyCapacity(*a, 7);
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 22u);
    ExpectConsistent(*a);
}

TEST_F(TransformTest, DeletingAMiddleTransformLeavesNoDanglingLinks)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", b);
    Node("D", a);
    transforms.erase(std::find(transforms.begin(), transforms.end(), b));
    DeleteObjectInternal(b);
    EXPECT_EQ(Children(*a), "D");
    // C is not handed up to A: it loses its parent and its slot, and has no hierarchy until
    // something needs one.
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetHierarchyInternal(), nullptr);
    EXPECT_EQ(Order(*a), "AD");
    ExpectConsistent(*a);
    c->SetLocalPosition(Vector3f(1, 0, 0)); // builds a hierarchy of its own
    EXPECT_EQ(TransformGetHierarchyCount(*c), 1u);
}
// Random re-parent, capacity (hierarchy copy) and destroy sequences keep every tree's slots in step
// with its components and keep world positions where the operation promises to.
TEST_F(TransformTest, RandomStructuralSequencesKeepTheTreesConsistent)
{
    // The fixed seed repeats the same sequence on every run, so a failing step number can be
    // reproduced. The generator's output is set by the C++ standard, but the float distribution's
    // is not, so the poses may differ between standard libraries.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    std::vector<Transform*> live;
    for (int i = 0; i < 24; ++i)
    {
        // Nodes 0, 5, 10, 15 and 20 become roots; the others go below a random earlier node, so no
        // cycle can arise while building.
        Transform* parent = live.empty() || i % 5 == 0 ? nullptr : live[random() % live.size()];
        Transform* t =
            Node(std::to_string(i).c_str(), parent, Vector3f(any(random), any(random), any(random)));
        // With w fixed at 1 the quaternion cannot have length zero, so normalizing is well
        // defined.
        t->SetLocalRotation(
            TransformNormalizeRotation(Quaternionf(any(random), any(random), any(random), 1.0f)));
        t->SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));
        live.push_back(t);
    }
    for (int step = 0; step < 300; ++step)
    {
        std::vector<Vector3f> before;
        // before[i] belongs to live[i], so the comparison below is valid only while live keeps its
        // order and length.
        for (Transform* t : live)
            before.push_back(t->GetPosition());
        Transform* t = live[random() % live.size()];
        const unsigned op = random() % 10;
        // Values 0 to 6 re-parent, 7 and 8 change the capacity and 9 destroys, which favours the
        // operation with the most cases. At 8 or fewer live nodes a 9 does nothing, and the checks
        // still run.
        if (op < 7)
        {
            Transform* parent = random() % 4 == 0 ? nullptr : live[random() % live.size()];
            // Worked out before the call, because the move changes the links it reads. A transform
            // below itself or below its own descendant must be refused; all other moves must
            // succeed.
            const bool cycle = parent != nullptr && (parent == t || TransformIsChildOf(*parent, *t));
            EXPECT_EQ(TransformSetParent(*t, parent, TransformSetParentMode::kWorldPositionStays), !cycle);
        }
        else if (op < 9)
        {
            const size_t count = TransformGetHierarchyCount(*t);
            // The requested capacity is the used count plus 0 to 7, so it is never too small and
            // has to succeed. With 0 the hierarchy is left without a free slot, so the next
            // transform to join has to make it grow.
            EXPECT_TRUE(TransformSetHierarchyCapacity(*t, count + random() % 8));
        }
        else if (live.size() > 8)
        {
            live.erase(std::find(live.begin(), live.end(), t));
            transforms.erase(std::find(transforms.begin(), transforms.end(), t));
            // Children of the destroyed transform lose their parent and with it their old world
            // position, and the indices no longer match live. There is nothing left to compare in
            // this step.
            before.clear();
            DeleteObjectInternal(t);
        }
        // The tolerance is wider than the default because rounding errors build up over nested
        // scales of 1.5 and hundreds of re-parents.
        for (size_t i = 0; i < before.size(); ++i)
            ExpectNear(live[i]->GetPosition(), before[i], 2e-3f);
        for (Transform* node : live)
        {
            if (node->GetParent() != nullptr)
                continue;
            // A child orphaned by a deletion has no hierarchy yet, and the consistency check needs
            // one.
            TransformEnsureHierarchy(*node);
            ExpectConsistent(*node);
            TransformHierarchy* h = node->GetHierarchyInternal();
            // Used and free slots must add up to the capacity; a slot lost or linked into both
            // lists during a move would break the sum.
            EXPECT_EQ(TransformHierarchyGetUsedCount(h) + TransformHierarchyGetFreeCount(h), h->capacity);
        }
        // Stops at the first bad step, since later steps would only repeat the same damage, and
        // names the step and operation to reproduce it.
        if (HasFailure())
        {
            ADD_FAILURE() << "after step " << step << " (operation " << op << ")";
            return;
        }
    }
}
TEST_F(TransformTest, ManagedGetChildRaisesOutOfBounds)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", a);
    const struct
    {
        int32_t index;
        Transform* child;
    } cases[] = {{0, b}, {1, c}, {-1, nullptr}, {2, nullptr}};
    for (const auto& k : cases)
    {
        core::string exception;
        // With two children the valid indices are 0 and 1. Both -1 and 2 return null and set the
        // exception text, while valid ones leave it empty.
        EXPECT_EQ(TransformBindings::GetChild(*a, k.index, &exception), k.child) << k.index;
        EXPECT_STREQ(exception.c_str(), k.child != nullptr ? "" : "Transform child out of bounds") << k.index;
    }
}

TEST_F(TransformTest, ManagedHierarchyCapacityBelowTheCountWarnsAndKeepsTheCount)
{
    Transform* a = Node("A");
    for (const char* name : {"B", "C", "D", "E"})
        Node(name, a);
    LogCapture capture;
    // Where TransformSetHierarchyCapacity refuses a value below the count, this call warns and
    // uses the count itself: A and four children make 5.
    TransformBindings::internal_setHierarchyCapacity(*a, 0);
    EXPECT_TRUE(capture.Contains(
        "Changing desired transform hierarchy capacity (0) to the current transform count (5)"));
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 5u);
    ExpectConsistent(*a);
    TransformBindings::internal_setHierarchyCapacity(*a, 12);
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 12u);
    EXPECT_EQ(capture.Count("Changing desired"), 1u);
}

TEST_F(TransformTest, ManagedSetParentAndIsChildOf)
{
    Transform* a = Node("A", nullptr, Vector3f(10, 0, 0));
    Transform* b = Node("B", nullptr, Vector3f(1, 2, 3));
    Transform* c = Node("C", nullptr, Vector3f(1, 2, 3));
    // The last argument says whether the world position stays. B remains at (1,2,3) in the world,
    // which is (-9,2,3) relative to A; C below keeps (1,2,3) as its local position and so lies at
    // (11,2,3).
    EXPECT_TRUE(TransformBindings::SetParent(*b, a, true));
    ExpectNear(b->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(TransformBindings::SetParent(*c, a, false));
    ExpectNear(c->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(TransformBindings::IsChildOf(*c, *a));
    EXPECT_FALSE(TransformBindings::IsChildOf(*a, *c));
    EXPECT_FALSE(TransformBindings::SetParent(*a, c, true)); // would close a cycle
}

TEST_F(TransformTest, ManagedLookAtTurnsTheForwardAxis)
{
    const struct
    {
        Vector3f target, up, forward;
    } cases[] = {
        {{3, 1, 0}, {0, 1, 0}, {1, 0, 0}},
        {{0, 1, -4}, {0, 1, 0}, {0, 0, -1}},
        {{0, 6, 0}, {0, 1, 0}, {0, 1, 0}}, // up along the direction: the shortest turn instead
    };
    for (const auto& k : cases)
    {
        Transform* t = Node("T", nullptr, Vector3f(0, 1, 0));
        TransformBindings::Internal_LookAt_Injected(*t, k.target, k.up);
        ExpectNear(RotateVector(t->GetRotation(), Vector3f(0, 0, 1)), k.forward, 1e-4f);
    }
    Transform* still = Node("S", nullptr, Vector3f(2, 2, 2));
    const Quaternionf turned = TransformNormalizeRotation(Quaternionf(0.2f, 0.3f, 0.1f, 1.0f));
    still->SetRotation(turned);
    // Read back after setting, so the comparison is with the stored value and not with the input,
    // which may have been rounded on the way.
    const Quaternionf before = still->GetRotation();
    // The target equals the position, so there is no direction to turn to. The rotation must stay
    // untouched, hence the exact comparisons.
    TransformBindings::Internal_LookAt_Injected(*still, Vector3f(2, 2, 2), Vector3f(0, 1, 0));
    const Quaternionf after = still->GetRotation();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(after.w, before.w);
}
TEST_F(TransformTest, AccessArraysFollowMovedAndDestroyedTransforms)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Node("C", b);
    Transform* x = Node("X");
    TransformEnsureHierarchy(*a);
    TransformEnsureHierarchy(*x);
    TransformAccessArray first(kMemTransform), second(kMemTransform);
    // The arrays are sized before Add because the given index must lie inside them. second has one
    // element, so index 1 is refused and logged.
    first.accesses.resize(2);
    second.accesses.resize(1);
    TransformAccessRegistry& registry = GetTransformAccessRegistry();
    ASSERT_TRUE(registry.Add(*b, &first, 1));
    ASSERT_TRUE(registry.Add(*b, &second, 0));
    EXPECT_EQ(registry.GetEntryCount(b->GetInstanceID()), 2u);
    LogCapture capture;
    EXPECT_FALSE(registry.Add(*b, &second, 1)); // outside the array
    EXPECT_TRUE(capture.Contains("cannot track"));

    ASSERT_TRUE(TransformSetParent(*b, x, TransformSetParentMode::kWorldPositionStays)); // another tree
    const TransformAccess moved = TransformGetTransformAccess(*b);
    EXPECT_EQ(moved.hierarchy, x->GetHierarchyInternal());
    // Moving to another tree changes both hierarchy and slot, and the entry is rewritten in both
    // arrays that track B. The dirty flag tells the user of an array that its accesses changed.
    EXPECT_EQ(first.accesses[1], moved);
    EXPECT_EQ(second.accesses[0], moved);
    EXPECT_TRUE(first.dirty && second.dirty);

    // The flags are reset so that the deletion has to set them again, and the ID is saved because
    // B cannot be asked for it afterwards.
    first.dirty = second.dirty = false;
    const int32_t id = b->GetInstanceID();
    transforms.erase(std::find(transforms.begin(), transforms.end(), b));
    DeleteObjectInternal(b);
    EXPECT_EQ(first.accesses[1], (TransformAccess{nullptr, 0}));
    EXPECT_EQ(second.accesses[0], (TransformAccess{nullptr, 0}));
    EXPECT_TRUE(first.dirty && second.dirty);
    EXPECT_EQ(registry.GetEntryCount(id), 0u);
    // The registry refers to the arrays by address, so they are removed from it before they go out
    // of scope.
    registry.RemoveArray(&first);
    registry.RemoveArray(&second);
}
// Copies the run's slots' transforms out as the sources and puts a fresh transform into each slot.
struct CopiedRun
{
    // Indexed by slot of the new hierarchy and gives the source transform; slotMap goes the other
    // way, from source slot to new slot, with -1 for slots that were not copied. copies holds the
    // new transforms in depth-first order.
    std::vector<Transform*> sourceOf;
    std::vector<int32_t> slotMap;
    std::vector<Transform*> copies;
};

TEST_F(TransformTest, RebuildFromCopyRelinksTheCopiesThroughTheSlotMap)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a, Vector3f(1, 0, 0));
    Transform* c = Node("C", b, Vector3f(0, 2, 0));
    Node("D", a);
    auto fill = [this](TransformHierarchy* h, int32_t first, Transform& source)
    {
        CopiedRun run;
        TransformHierarchy* sh = source.GetHierarchyInternal();
        run.sourceOf.assign(h->capacity, nullptr);
        run.slotMap.assign(sh->capacity, -1);
        int32_t src = source.GetSlotInternal();
        // Walks the copied run and the source subtree in step along their own next links, because
        // the slot numbers may differ between the two. The run's length is the subtree size stored
        // at its first slot.
        for (int32_t s = first, n = 0; n < static_cast<int32_t>(h->subtreeSizes[first]); ++n)
        {
            run.sourceOf[s] = h->transforms[s]; // the copied slot still names its source
            EXPECT_EQ(run.sourceOf[s], sh->transforms[src]);
            run.slotMap[src] = s;
            Transform* copy = Produce<Transform>();
            transforms.push_back(copy);
            run.copies.push_back(copy);
            // Puts the copy into the slot only. The copy itself does not know its hierarchy until
            // TransformRebuildFromCopy has linked it.
            h->transforms[s] = copy;
            s = h->nextIndices[s];
            src = sh->nextIndices[src];
        }
        return run;
    };

    // B is tracked by an access array; its copy is not.
    TransformAccessArray tracked(kMemTransform);
    tracked.accesses.resize(1);
    ASSERT_TRUE(GetTransformAccessRegistry().Add(*b, &tracked, 0));
    const int32_t tracking = GetTransformAccessArrayChangeHandle();
    ASSERT_NE(tracking, kTransformHierarchyChangeSystemNone);

    TransformHierarchy* h = nullptr;
    int32_t first = -1, last = -1;
    // Without a parent the run goes into a new hierarchy of exactly four slots, 0 to 3, with B's
    // copy in slot 1.
    ASSERT_TRUE(TransformCopySubtreeSlots(*a, nullptr, h, first, last));
    ASSERT_NE(h, a->GetHierarchyInternal());
    EXPECT_TRUE(TransformHierarchyChangeDispatch::GetSystemInterested(a->GetHierarchyInternal(),
                                                                      b->GetSlotInternal(), tracking));
    // Tracking is tied to one transform, so the copied slot must not inherit the interest or the
    // registry entry; otherwise changes to the copy would be reported for B.
    EXPECT_FALSE(TransformHierarchyChangeDispatch::GetSystemInterested(h, 1, tracking));
    EXPECT_EQ(h->dispatchEntryIndices[1], -1);
    EXPECT_NE(h->changedMasks[1] & TransformGetHasChangedMask(), 0u);
    EXPECT_EQ(h->capacity, 4u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    CopiedRun run = fill(h, first, *a);
    {
        // A map without C's copy refuses and re-links nothing.
        std::vector<int32_t> broken = run.slotMap;
        // C's parent B is still mapped, so the gap sits in the middle of the tree. The refusal
        // must come before any copy is linked, which also lets the same run be rebuilt with the
        // full map below.
        broken[c->GetSlotInternal()] = -1;
        LogCapture capture;
        EXPECT_FALSE(
            TransformRebuildFromCopy(h, run.sourceOf.data(), broken.data(), broken.size(), first, nullptr));
        EXPECT_TRUE(capture.Contains("was not copied"));
        for (Transform* copy : run.copies)
            EXPECT_EQ(copy->GetHierarchyInternal(), nullptr);
    }
    ASSERT_TRUE(TransformRebuildFromCopy(h, run.sourceOf.data(), run.slotMap.data(), run.slotMap.size(),
                                         first, nullptr));
    Transform* ca = run.copies[0];
    Transform* cb = run.copies[1];
    Transform* cc = run.copies[2];
    Transform* cd = run.copies[3];
    EXPECT_EQ(ca->GetParent(), nullptr);
    EXPECT_EQ(ca->GetChildrenInternal().size(), 2u);
    EXPECT_EQ(ca->GetChild(0), cb);
    EXPECT_EQ(ca->GetChild(1), cd);
    EXPECT_EQ(cb->GetChild(0), cc);
    EXPECT_EQ(cc->GetParent(), cb);
    ExpectConsistent(*ca);
    ExpectNear(cc->GetSerializedPosition(), Vector3f(0, 2, 0));
    // The copied local positions add up along the new parents: (1,0,0) + (0,2,0) = (1,2,0).
    ExpectNear(cc->GetPosition(), Vector3f(1, 2, 0));
    ExpectConsistent(*a); // the source is untouched

    // Below a parent: into the parent's free slots, after its last descendant.
    Transform* p = Node("P");
    Transform* q = Node("Q", p);
    TransformHierarchy* ph = nullptr;
    // P's tree has two nodes in a hierarchy of four slots, so B and C fit into the free ones and
    // the hierarchy stays the same object.
    ASSERT_TRUE(TransformCopySubtreeSlots(*b, p, ph, first, last));
    EXPECT_EQ(ph, p->GetHierarchyInternal());
    CopiedRun below = fill(ph, first, *b);
    ASSERT_TRUE(TransformRebuildFromCopy(ph, below.sourceOf.data(), below.slotMap.data(),
                                         below.slotMap.size(), first, p));
    ASSERT_EQ(p->GetChildrenCount(), 2u);
    EXPECT_EQ(p->GetChild(0), q);
    EXPECT_EQ(p->GetChild(1), below.copies[0]);
    EXPECT_EQ(below.copies[0]->GetParent(), p);
    EXPECT_EQ(TransformGetHierarchyCount(*p), 4u);
    ExpectConsistent(*p);
    // Q is P's last descendant before the copy, so the run has to be linked directly after it to
    // keep the slots in depth-first order.
    EXPECT_EQ(ph->nextIndices[TransformLastDescendantSlot(*q)], below.copies[0]->GetSlotInternal());

    // A run that is not rebuilt gives its slots back.
    ASSERT_TRUE(TransformSetHierarchyCapacity(*p, 16));
    const size_t freeBefore = TransformHierarchyGetFreeCount(p->GetHierarchyInternal());
    ASSERT_TRUE(TransformCopySubtreeSlots(*c, p, ph, first, last));
    EXPECT_EQ(ph, p->GetHierarchyInternal());
    EXPECT_EQ(TransformHierarchyGetFreeCount(ph), freeBefore - 1);
    TransformDiscardCopiedSlots(ph, first, last, false);
    EXPECT_EQ(TransformHierarchyGetFreeCount(ph), freeBefore);
    ExpectConsistent(*p);
    // tracked is a local variable that the registry still points to, so it is removed before the
    // function returns.
    GetTransformAccessRegistry().RemoveArray(&tracked);
}

} // namespace
