// RazezAraruz.Transform through its managed members: each call goes through the member's internal
// call slot, so the signature texts and function types are exercised with the behaviour.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using ManagedTransform = RazezAraruz::Transform;

// Type lookup that SetUp installs for this fixture. It knows the two native types that the tests
// create, and any other type gets null, so a test that needs a wrapper for a further type must add
// it here first.
ScriptingClassPtr ClassForTransformTypes(const RuntimeTypeRecord* type)
{
    if (type == Transform::GetClassRuntimeType())
        return ManagedTransform::ManagedClass();
    if (type == GameObject::GetClassRuntimeType())
        return RazezAraruz::GameObject::ManagedClass();
    return nullptr;
}

// Compares each component on its own with an absolute tolerance. The default of 1e-4 leaves room
// for single-precision rounding through a parent chain; the Euler angle tests pass 1e-3 because
// their values are in degrees and run into the hundreds.
void ExpectNear(const Vector3& actual, float x, float y, float z, float epsilon = 1e-4f)
{
    EXPECT_NEAR(actual.x, x, epsilon);
    EXPECT_NEAR(actual.y, y, epsilon);
    EXPECT_NEAR(actual.z, z, epsilon);
}

// Builds just enough of the engine for native transforms with managed wrappers: object tables,
// four registered classes and the scripting links. Tests create nodes with Node, reach the managed
// side with Wrap, and leave deletion to TearDown.
class TransformIcalls : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // Each ASSERT_TRUE returns from SetUp on failure, so no later step runs on a half-built
        // registry. All classes must be registered before InitializeAllRuntimeTypes, which works
        // on what the registry holds by then.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        InstallScriptingObjectLinks();
        // The lookup is a plain function pointer kept outside the fixture, so it outlives the test
        // unless TearDown sets it back to null.
        SetScriptingClassForRuntimeTypeLookup(&ClassForTransformTypes);
    }
    void TearDown() override
    {
        // Runs from the newest entry to the oldest, and all transforms go before the game objects
        // that hold them. The decrement sits in the condition so that the unsigned index never
        // wraps: with two entries the body sees 1 and then 0, and with none it doesn't run.
        for (size_t i = m_Transforms.size(); i-- > 0;)
            DeleteObjectInternal(m_Transforms[i]);
        for (size_t i = m_GameObjects.size(); i-- > 0;)
            DeleteObjectInternal(m_GameObjects[i]);
        // Objects are already deleted here, while their types and tables still exist. The rest
        // undoes SetUp: types are cleaned up, the scripting hooks are cleared, the tables are
        // destroyed, and the domain goes last because the wrappers live in it.
        CallRuntimeTypeCleanups();
        SetScriptingClassForRuntimeTypeLookup(nullptr);
        InstallScriptingObjectServices(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        DomainTest::TearDown();
    }

    template <class T>
    T* Produce()
    {
        // The static_cast is valid because the requested type is T's own runtime type; Object is
        // only the base that the result is handed back as.
        return static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(),
                                                     0, kMemBaseObject, kCreateObjectDefault));
    }
    // A game object with a transform at the local position, below parent (local values kept).
    Transform* Node(const char* name, Transform* parent = nullptr,
                    const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = Produce<GameObject>();
        go->SetName(name);
        // Recorded as soon as it exists, so TearDown deletes it even when a later expectation in
        // this helper fails.
        m_GameObjects.push_back(go);
        Transform* t = Produce<Transform>();
        // The transform is brought to its default state before the test values are written over
        // it.
        t->Reset();
        // Rotation is identity and scale is one, so at first only the position distinguishes a
        // node from its parent, and the expected world values can be added up by hand.
        t->SetSerializedTRS(position, Quaternionf::identity(), Vector3f(1, 1, 1));
        m_Transforms.push_back(t);
        // EXPECT rather than ASSERT: the helper returns a pointer, and a fatal assertion can only
        // be used in a function that returns void.
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
        if (parent != nullptr)
        {
            // The position given to Node is meant as local, so it must survive the attachment.
            // With a parent at (1, 2, 3) and a position of (1, 0, 0), the node ends up at world
            // (2, 2, 3).
            EXPECT_TRUE(TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays));
        }
        return t;
    }
    // The downcast relies on ClassForTransformTypes naming the managed Transform class. Tests also
    // compare the returned pointers, so wrapping one native transform twice must give the same
    // wrapper.
    static ManagedTransform* Wrap(Transform* transform)
    {
        return static_cast<ManagedTransform*>(ManagedObjectForNative(transform));
    }
    // Joins the names without a separator. With one-letter names the result reads as the sibling
    // order, such as "bca".
    static std::string ChildNames(Transform& parent)
    {
        std::string names;
        for (Transform* child : parent.GetChildrenInternal())
            names += child->GetName();
        return names;
    }

    // Everything in these two lists is deleted by TearDown. A test that deletes a node itself must
    // take its entry out first, or the object would be deleted twice.
    std::vector<Object*> m_GameObjects;
    std::vector<Object*> m_Transforms;
};

TEST_F(TransformIcalls, WorldAndLocalValuesGoThroughTheParent)
{
    Transform* parent = Node("p", nullptr, Vector3f(1, 2, 3));
    Transform* child = Node("c", parent, Vector3f(1, 0, 0));
    ManagedTransform* p = Wrap(parent);
    ManagedTransform* c = Wrap(child);

    // Parent (1, 2, 3) plus local (1, 0, 0) gives world (2, 2, 3).
    ExpectNear(c->get_position(), 2, 2, 3);
    ExpectNear(c->get_localPosition(), 1, 0, 0);
    c->set_position(Vector3{5, 5, 5});
    // A world write is stored relative to the parent: (5, 5, 5) minus (1, 2, 3) is (4, 3, 2).
    ExpectNear(c->get_localPosition(), 4, 3, 2);

    p->set_localScale(Vector3{2, 2, 2});
    // The parent's scale stretches the child's offset but not the parent's own position: 1 + 2 * 4
    // = 9, 2 + 2 * 3 = 8 and 3 + 2 * 2 = 7.
    ExpectNear(c->get_position(), 9, 8, 7);
    ExpectNear(c->get_lossyScale(), 2, 2, 2);
    // Points take the inherited scale, so one local unit along x is two world units: 9 + 2 = 11.
    // The inverse on the next line must lead back to the same local point.
    ExpectNear(c->TransformPoint(Vector3{1, 0, 0}), 11, 8, 7);
    ExpectNear(c->InverseTransformPoint(Vector3{11, 8, 7}), 1, 0, 0);

    // A quarter turn about y: the local forward axis points along world x.
    p->set_rotation(Quaternion{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    // Directions take only the rotation. The parent's scale of 2 is still set, yet the result has
    // length 1, and the positions play no part either.
    ExpectNear(c->TransformDirection(Vector3{0, 0, 1}), 1, 0, 0);
    ExpectNear(c->InverseTransformDirection(Vector3{1, 0, 0}), 0, 0, 1);
    const Quaternion local = c->get_localRotation();
    // Turning the parent must not write to the child. Its local rotation is still the identity,
    // whose w is 1, although its world rotation has changed.
    EXPECT_NEAR(local.w, 1.0f, 1e-5f);

    const RazezAraruz::Matrix4x4 toWorld = p->get_localToWorldMatrix();
    // The fourth column holds the translation, which stays the parent's position whatever its
    // scale and rotation.
    EXPECT_NEAR(toWorld.m03, 1.0f, 1e-5f);
    EXPECT_NEAR(toWorld.m13, 2.0f, 1e-5f);
    EXPECT_NEAR(toWorld.m23, 3.0f, 1e-5f);
    const RazezAraruz::Matrix4x4 toLocal = p->get_worldToLocalMatrix();
    // The inverse undoes the translation: world (1, 2, 3) is the local origin.
    EXPECT_NEAR(toLocal.m00 * 1 + toLocal.m01 * 2 + toLocal.m02 * 3 + toLocal.m03, 0.0f, 1e-4f);
}

TEST_F(TransformIcalls, ParentRootAndReparenting)
{
    Transform* a = Node("a", nullptr, Vector3f(10, 0, 0));
    Transform* b = Node("b", a, Vector3f(1, 0, 0));
    Transform* c = Node("c", nullptr, Vector3f(0, 5, 0));
    ManagedTransform* wa = Wrap(a);
    ManagedTransform* wb = Wrap(b);
    ManagedTransform* wc = Wrap(c);

    // A root reports a null parent to managed code, not a wrapper around nothing.
    EXPECT_EQ(wa->get_parent(), nullptr);
    EXPECT_EQ(wb->get_parent(), wa);
    EXPECT_EQ(wa->get_root(), wa) << "a root is its own root";
    EXPECT_EQ(wb->get_root(), wa);

    wb->SetParent(wc, true); // the world position stays
    EXPECT_EQ(b->GetParent(), c);
    // b stood at 10 + 1 = 11 on x. Keeping that place below c at (0, 5, 0) makes its local
    // position (11, -5, 0), which the next step carries over.
    ExpectNear(wb->get_position(), 11, 0, 0);
    wb->SetParent(wa, false); // the local values stay
    ExpectNear(wb->get_localPosition(), 11, -5, 0);
    // The same local values below a at (10, 0, 0) move b in the world: 10 + 11 = 21 on x, with y
    // still -5.
    ExpectNear(wb->get_position(), 21, -5, 0);
    wb->SetParent(nullptr, true);
    EXPECT_EQ(b->GetParent(), nullptr);
    // Detaching with the world position kept leaves b where it was, now as a root.
    ExpectNear(wb->get_position(), 21, -5, 0);

    // A destroyed parent wrapper counts as none.
    wb->set_parent(wa);
    // A wrapper created directly has no native transform behind it, which stands in for a
    // destroyed one.
    ManagedTransform* gone =
        static_cast<ManagedTransform*>(scripting::ObjectNew(ManagedTransform::ManagedClass()));
    wb->SetParent(gone, true);
    // b was put back below a just before, so a null parent here shows that the call really
    // detached it and wasn't simply ignored.
    EXPECT_EQ(b->GetParent(), nullptr);
}

TEST_F(TransformIcalls, GetChildRaisesOutsideTheChildren)
{
    Transform* parent = Node("p");
    Transform* first = Node("x", parent);
    Transform* second = Node("y", parent);
    Transform* leaf = Node("leaf");
    struct Case
    {
        Transform* transform;
        int32_t index;
        Transform* expected; // null: the call raises
    };
    // The parent has two children, so 0 and 1 are the whole valid range, while -1 and 2 are the
    // nearest values outside it. The leaf has no children, so even index 0 raises.
    const Case cases[] = {
        {parent, 0, first},   {parent, 1, second}, {parent, -1, nullptr},
        {parent, 2, nullptr}, {leaf, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        ManagedTransform* result = nullptr;
        // The call runs inside CatchManaged so that a managed exception comes back as a value. The
        // lambda writes result by reference, and on a raise it keeps its null.
        ScriptingExceptionPtr exception =
            CatchManaged([&] { result = Wrap(c.transform)->GetChild(c.index); });
        if (c.expected != nullptr)
        {
            EXPECT_EQ(exception, nullptr);
            EXPECT_EQ(result, Wrap(c.expected));
        }
        else
        {
            // A negative index, an index past the end and a childless transform all give the same
            // class and message.
            EXPECT_EQ(ExceptionClassName(exception), "RazezAraruz.DurezException");
            EXPECT_EQ(ExceptionMessage(exception), "Transform child out of bounds");
        }
    }
    // The failed lookups must not have changed the child lists.
    EXPECT_EQ(Wrap(parent)->get_childCount(), 2);
    EXPECT_EQ(Wrap(leaf)->get_childCount(), 0);
}

TEST_F(TransformIcalls, SiblingIndexClampsToTheLastPlace)
{
    struct Case
    {
        const char* what;
        std::function<void(ManagedTransform*)> move; // applied to "a"
        const char* order;
    };
    // Each move starts from "abc". A negative index means the last place, not the first, and
    // values past the end are clamped to it. Index 1 takes "a" out and puts it back behind "b",
    // giving "bac"; the largest int checks that the clamping doesn't overflow.
    const Case cases[] = {
        {"-1", [](ManagedTransform* t) { t->SetSiblingIndex(-1); }, "bca"},
        {"huge", [](ManagedTransform* t) { t->SetSiblingIndex(1000); }, "bca"},
        {"largest int", [](ManagedTransform* t) { t->SetSiblingIndex(2147483647); }, "bca"},
        {"1", [](ManagedTransform* t) { t->SetSiblingIndex(1); }, "bac"},
        {"its own place", [](ManagedTransform* t) { t->SetSiblingIndex(0); }, "abc"},
        {"last", [](ManagedTransform* t) { t->SetAsLastSibling(); }, "bca"},
        {"first", [](ManagedTransform* t) { t->SetAsFirstSibling(); }, "abc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new family for every case, because each move reorders the children it works on. The
        // families of earlier cases stay alive until TearDown.
        Transform* parent = Node("p");
        Transform* a = Node("a", parent);
        Node("b", parent);
        Node("c", parent);
        c.move(Wrap(a));
        EXPECT_EQ(ChildNames(*parent), c.order);
    }
    // A root has no siblings: nothing happens.
    Transform* root = Node("r");
    // The catch returns null when nothing was raised, so a root accepts the call silently.
    EXPECT_EQ(CatchManaged([&] { Wrap(root)->SetSiblingIndex(3); }), nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
}

TEST_F(TransformIcalls, IsChildOfIncludesItselfAndRequiresAParent)
{
    Transform* root = Node("r");
    Transform* child = Node("c", root);
    Transform* other = Node("o");
    // The test for ancestry starts at the transform itself, so it counts as its own child.
    EXPECT_TRUE(Wrap(child)->IsChildOf(Wrap(child)));
    EXPECT_TRUE(Wrap(child)->IsChildOf(Wrap(root)));
    // The relation runs only upwards: a parent isn't a child of its own child.
    EXPECT_FALSE(Wrap(root)->IsChildOf(Wrap(child)));
    EXPECT_FALSE(Wrap(child)->IsChildOf(Wrap(other)));

    ManagedTransform* gone =
        static_cast<ManagedTransform*>(scripting::ObjectNew(ManagedTransform::ManagedClass()));
    // The cast gives both list entries one type, which the braced list needs for deduction. A null
    // reference and a wrapper without a native transform must be reported the same way, naming the
    // parameter.
    for (ManagedTransform* argument : {static_cast<ManagedTransform*>(nullptr), gone})
    {
        ScriptingExceptionPtr exception = CatchManaged([&] { Wrap(child)->IsChildOf(argument); });
        EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(exception), "parent");
    }
    // The receiver is checked before the argument.
    ScriptingExceptionPtr both = CatchManaged([&] { gone->IsChildOf(nullptr); });
    EXPECT_EQ(ExceptionClassName(both), "System.NullReferenceException");
}

TEST_F(TransformIcalls, LookAtTurnsTheForwardAxisAndIgnoresItsOwnPosition)
{
    Transform* t = Node("t", nullptr, Vector3f(1, 1, 1));
    ManagedTransform* w = Wrap(t);
    // Starts from a turned state. From the identity, a LookAt that wrongly reset the rotation
    // would go unnoticed.
    w->set_rotation(Quaternion{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    const Quaternion before = w->get_rotation();
    w->LookAt(Vector3{1, 1, 1}, Vector3{0, 1, 0});
    const Quaternion after = w->get_rotation();
    // The target equals the transform's own position (1, 1, 1), so there is no direction to look
    // in. The comparison is exact because the rotation must be left alone, not computed again to
    // nearly the same value.
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(after.w, before.w);

    w->LookAt(Vector3{1, 1, -9}, Vector3{0, 1, 0});
    // The direction is target minus position: (1, 1, -9) minus (1, 1, 1) is (0, 0, -10), so
    // forward becomes world -z.
    ExpectNear(w->TransformDirection(Vector3{0, 0, 1}), 0, 0, -1);
    // Straight up along the up hint: no look frame, the shortest turn instead.
    w->LookAt(Vector3{1, 4, 1}, Vector3{0, 1, 0});
    // The direction (0, 3, 0) is parallel to the hint, which therefore can't fix the roll. Only
    // the forward axis is checked.
    ExpectNear(w->TransformDirection(Vector3{0, 0, 1}), 0, 1, 0);
}

TEST_F(TransformIcalls, RotateTurnsAboutTheLocalAxisInDegrees)
{
    Transform* t = Node("t");
    ManagedTransform* w = Wrap(t);
    w->Rotate(Vector3{0, 1, 0}, 90.0f);
    // A positive quarter turn about y carries +z to +x.
    ExpectNear(w->TransformDirection(Vector3{0, 0, 1}), 1, 0, 0);
    w->Rotate(Vector3{0, 1, 0}, 0.0f);
    // A turn of zero degrees leaves the earlier rotation in place, so the turns add up and aren't
    // set absolutely.
    ExpectNear(w->TransformDirection(Vector3{0, 0, 1}), 1, 0, 0);
    // The local x axis now lies along world -z: a turn about it tips forward (world x) down.
    w->Rotate(Vector3{1, 0, 0}, 90.0f);
    ExpectNear(w->TransformDirection(Vector3{0, 0, 1}), 0, -1, 0);
}

TEST_F(TransformIcalls, HasChangedReadsAndClearsTheBit)
{
    Transform* t = Node("t");
    ManagedTransform* w = Wrap(t);
    // Node has already written values to the transform, so the flag is cleared first to give a
    // known start.
    w->set_hasChanged(false);
    EXPECT_FALSE(w->get_hasChanged());
    w->set_localPosition(Vector3{0, 1, 0});
    EXPECT_TRUE(w->get_hasChanged());
    w->set_hasChanged(false);
    EXPECT_FALSE(w->get_hasChanged());
    // The flag can also be raised by hand, without any change to the transform's values.
    w->set_hasChanged(true);
    EXPECT_TRUE(w->get_hasChanged());
}

TEST_F(TransformIcalls, CapacityBelowTheCountWarnsAndUsesTheCount)
{
    Transform* root = Node("r");
    Transform* a = Node("a", root);
    Node("b", root);
    Node("c", a);
    Node("d", a);
    // The capacity is set through a child on purpose. It belongs to the hierarchy that the whole
    // tree shares, so the effect is read back through the root.
    ManagedTransform* w = Wrap(a);
    w->get_position(); // builds the hierarchy
    // Counts r, a, b, c and d. The test stops here on any other number, since the warning text and
    // the capacity below both depend on five.
    ASSERT_EQ(TransformGetHierarchyCount(*root), 5u);
    // Capturing starts only after the tree is built, so that just the output of the capacity calls
    // is counted.
    LogCapture capture;
    w->set_hierarchyCapacity(0);
    EXPECT_EQ(
        capture.Count("Changing desired transform hierarchy capacity (0) to the current transform count (5)"),
        1u);
    // The request for 0 isn't refused: after the warning, the smallest capacity that holds the
    // five transforms is used.
    EXPECT_EQ(root->GetHierarchyInternal()->capacity, 5u);

    // Drops the first warning, so that the empty check below speaks only for the request of 12,
    // which is above the count and must pass silently.
    capture.Clear();
    w->set_hierarchyCapacity(12);
    EXPECT_EQ(root->GetHierarchyInternal()->capacity, 12u);
    EXPECT_TRUE(capture.entries().empty());
    // The transforms must still be readable after the capacity has changed.
    ExpectNear(Wrap(root)->get_position(), 0, 0, 0);
}

// Non-finite input is the transform's to repair: the binding adds nothing of its own, so a managed
// write ends where the same native write ends.
TEST_F(TransformIcalls, NonFiniteValuesFollowTheTransformsOwnRepair)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Two separate nodes get the same input, one through the managed setter and one through the
    // native one. The test fixes no repaired value of its own, so it holds whatever the native
    // rule is, as long as both routes agree.
    Transform* viaBinding = Node("m");
    Transform* direct = Node("n");
    Wrap(viaBinding)->set_localPosition(Vector3{nan, 1, inf});
    direct->SetLocalPosition(Vector3f(nan, 1, inf));
    const Vector3 managed = Wrap(viaBinding)->get_localPosition();
    const Vector3f native = direct->GetLocalPosition();
    for (int i = 0; i < 3; ++i)
    {
        const float m = (&managed.x)[i];
        const float n = native[i];
        // NaN never equals itself, so two NaN components have to be accepted separately from the
        // plain comparison.
        EXPECT_TRUE((std::isnan(m) && std::isnan(n)) || m == n) << i;
    }
    Wrap(viaBinding)->set_localRotation(Quaternion{nan, 0, 0, 1});
    direct->SetLocalRotation(Quaternionf(nan, 0, 0, 1));
    const Quaternion q = Wrap(viaBinding)->get_localRotation();
    const Quaternionf r = direct->GetLocalRotation();
    EXPECT_TRUE((std::isnan(q.x) && std::isnan(r.x)) || q.x == r.x);
    EXPECT_TRUE((std::isnan(q.w) && std::isnan(r.w)) || q.w == r.w);
}

// Every member, getters and setters alike, checks its receiver first.
TEST_F(TransformIcalls, EveryMemberOfADestroyedTransformRaisesNullReference)
{
    // Stays alive as a valid argument for the calls that take another transform, so an exception
    // there can only come from the receiver.
    Transform* live = Node("live");
    ManagedTransform* other = Wrap(live);
    Transform* doomed = Node("doomed");
    // The wrapper must be fetched while the native transform exists, because it is looked up from
    // the native pointer.
    ManagedTransform* w = Wrap(doomed);
    // doomed was the last node created, so the last entry is its own. It has to leave the list
    // because the next line deletes it ahead of TearDown.
    m_Transforms.pop_back();
    DeleteObjectInternal(doomed);
    // Deleting the native object clears the pointer in its wrapper. Without that, the calls below
    // would reach freed memory, so the test stops here if it doesn't hold.
    ASSERT_EQ(w->m_CachedPtr, nullptr);

    // The arguments are ordinary, usable values, and index 0 or a null parent would be fine on a
    // live transform as far as the argument goes. What remains to raise is the receiver check.
    const std::function<void()> calls[] = {
        [&] { w->get_position(); },
        [&] { w->set_position(Vector3{}); },
        [&] { w->get_localPosition(); },
        [&] { w->set_localPosition(Vector3{}); },
        [&] { w->get_rotation(); },
        [&] {
            w->set_rotation(Quaternion{0, 0, 0, 1});
        },
        [&] { w->get_localRotation(); },
        [&] {
            w->set_localRotation(Quaternion{0, 0, 0, 1});
        },
        [&] { w->get_localScale(); },
        [&] {
            w->set_localScale(Vector3{1, 1, 1});
        },
        [&] { w->get_lossyScale(); },
        [&] { w->get_worldToLocalMatrix(); },
        [&] { w->get_localToWorldMatrix(); },
        [&] { w->get_parent(); },
        [&] { w->set_parent(other); },
        [&] { w->SetParent(nullptr, false); },
        [&] { w->get_root(); },
        [&] { w->get_childCount(); },
        [&] { w->GetChild(0); },
        [&] { w->SetAsFirstSibling(); },
        [&] { w->SetAsLastSibling(); },
        [&] { w->SetSiblingIndex(0); },
        [&] { w->IsChildOf(other); },
        [&] { w->get_hasChanged(); },
        [&] { w->set_hasChanged(true); },
        [&] { w->set_hierarchyCapacity(4); },
        [&] {
            w->Rotate(Vector3{0, 1, 0}, 5.0f);
        },
        [&] {
            w->LookAt(Vector3{0, 0, 1}, Vector3{0, 1, 0});
        },
        [&] { w->TransformPoint(Vector3{}); },
        [&] { w->InverseTransformPoint(Vector3{}); },
        [&] { w->TransformDirection(Vector3{}); },
        [&] { w->InverseTransformDirection(Vector3{}); },
    };
    size_t index = 0;
    for (const std::function<void()>& call : calls)
    {
        // The calls have no names, so the position in the list is what identifies a failing one.
        SCOPED_TRACE(index++);
        ScriptingExceptionPtr exception = CatchManaged(call);
        EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(exception), "");
    }
    // The calls that passed the live transform as parent or argument must have left it untouched.
    EXPECT_EQ(live->GetParent(), nullptr);
}
// ---- Members computed on the managed side, over the real transform ----

TEST_F(TransformIcalls, EulerAndDirectionPropertiesFollowTheRotation)
{
    Transform* parent = Node("parent");
    Transform* child = Node("child", parent);
    ManagedTransform* p = Wrap(parent);
    ManagedTransform* c = Wrap(child);
    // The parent is a root, so its local and world angles are the same, and both are checked
    // against one value.
    p->set_localEulerAngles(Vector3{0, 90, 0});
    ExpectNear(p->get_localEulerAngles(), 0, 90, 0, 1e-3f);
    ExpectNear(p->get_eulerAngles(), 0, 90, 0, 1e-3f);
    struct Case
    {
        const char* label;
        // A pointer to the getter lets one loop check the three axes on both transforms.
        Vector3 (ManagedTransform::*property)();
        Vector3 expected;
    };
    // A quarter turn about y carries forward from +z to +x and right from +x to -z, while up lies
    // on the turning axis and stays.
    const Case cases[] = {
        {"forward", &ManagedTransform::get_forward, Vector3{1, 0, 0}},
        {"up", &ManagedTransform::get_up, Vector3{0, 1, 0}},
        {"right", &ManagedTransform::get_right, Vector3{0, 0, -1}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        ExpectNear((p->*k.property)(), k.expected.x, k.expected.y, k.expected.z);
        // The child has no rotation of its own, so its world axes equal the parent's.
        ExpectNear((c->*k.property)(), k.expected.x, k.expected.y, k.expected.z);
    }
    // The child's world angles include the parent's; setting them leaves the difference locally.
    ExpectNear(c->get_localEulerAngles(), 0, 0, 0, 1e-3f);
    ExpectNear(c->get_eulerAngles(), 0, 90, 0, 1e-3f);
    c->set_eulerAngles(Vector3{0, 180, 0});
    // World 180 minus the parent's 90 leaves 90 locally.
    ExpectNear(c->get_localEulerAngles(), 0, 90, 0, 1e-3f);
    // Negative angles come back wrapped into [0, 360).
    c->set_localEulerAngles(Vector3{0, -30, 0});
    // -30 + 360 = 330.
    ExpectNear(c->get_localEulerAngles(), 0, 330, 0, 1e-3f);
}

TEST_F(TransformIcalls, RotateInItsOwnSpaceAgainstWorldSpace)
{
    struct Case
    {
        const char* label;
        std::function<void(ManagedTransform*)> rotate;
        Vector3 forward;
    };
    // Below a parent turned 90 degrees about y: the child's own x axis lies along world -z.
    const Case cases[] = {
        {"axis, Self",
         [](ManagedTransform* t) {
             // The child's own x axis is world -z, and a quarter turn about that carries its
             // forward, world +x, to -y.
             t->Rotate(Vector3{1, 0, 0}, 90.0f, RazezAraruz::Space::Self);
         },
         Vector3{0, -1, 0}},
        {"axis, World",
         [](ManagedTransform* t) {
             // Forward already lies along world x, so a turn about that axis doesn't move it. This
             // is what tells World from Self in these cases.
             t->Rotate(Vector3{1, 0, 0}, 90.0f, RazezAraruz::Space::World);
         },
         Vector3{1, 0, 0}},
        {"Euler angles, Self",
         [](ManagedTransform* t) {
             // Without a space argument the angles are applied in the child's own space, so the
             // result matches the first case.
             t->Rotate(Vector3{90, 0, 0});
         },
         Vector3{0, -1, 0}},
        {"Euler angles, World",
         [](ManagedTransform* t) { t->Rotate(90.0f, 0.0f, 0.0f, RazezAraruz::Space::World); },
         Vector3{1, 0, 0}},
        {"about world y, World",
         [](ManagedTransform* t) { t->Rotate(0.0f, 90.0f, 0.0f, RazezAraruz::Space::World); },
         Vector3{0, 0, -1}},
    };
    // Each case gets a new parent and child, since the rotation under test would otherwise carry
    // over to the next one.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        Transform* parent = Node("parent");
        Transform* child = Node("child", parent);
        Wrap(parent)->Rotate(Vector3{0, 1, 0}, 90.0f);
        ManagedTransform* c = Wrap(child);
        // Confirms the common start, forward along world +x, before the turn under test is
        // applied.
        ExpectNear(c->get_forward(), 1, 0, 0);
        k.rotate(c);
        ExpectNear(c->get_forward(), k.forward.x, k.forward.y, k.forward.z);
    }
}

TEST_F(TransformIcalls, TranslateMovesInItsOwnSpaceOrTheWorlds)
{
    Transform* t = Node("t");
    Transform* other = Node("other");
    ManagedTransform* w = Wrap(t);
    // The two transforms are turned in opposite ways, so a step along z goes to +x for t and to -x
    // for other. That keeps the spaces apart in the results below.
    w->Rotate(Vector3{0, 1, 0}, 90.0f);
    Wrap(other)->Rotate(Vector3{0, 1, 0}, -90.0f);
    w->Translate(Vector3{0, 0, 1});
    // Without a space argument the step is taken in t's own space, where its z axis is world +x.
    ExpectNear(w->get_position(), 1, 0, 0);
    w->Translate(0.0f, 0.0f, 1.0f, RazezAraruz::Space::World);
    // In world space the same step is added to z as it stands, giving (1, 0, 1).
    ExpectNear(w->get_position(), 1, 0, 1);
    w->Translate(Vector3{0, 0, 1}, Wrap(other));
    // Relative to other, the step along its z axis is world (-1, 0, 0), which brings x back to 0.
    ExpectNear(w->get_position(), 0, 0, 1);
    w->Translate(Vector3{0, 2, 0}, static_cast<ManagedTransform*>(nullptr));
    // A null transform as reference means world space, so y simply grows by 2. The cast gives the
    // null the type of the Transform overload.
    ExpectNear(w->get_position(), 0, 2, 1);
}

TEST_F(TransformIcalls, TheEnumeratorYieldsEachChildInOrder)
{
    Transform* parent = Node("parent");
    Transform* kids[3] = {Node("a", parent), Node("b", parent), Node("c", parent)};
    scripting::IEnumerator* children = Wrap(parent)->GetEnumerator();
    auto* enumerator = reinterpret_cast<RazezAraruz::TransformEnumerator*>(children);
    // The enumerator starts in front of the first child, so reading before the first MoveNext
    // raises the same error as a child index out of range.
    ScriptingExceptionPtr early = CatchManaged([&] { enumerator->get_Current(); });
    EXPECT_EQ(ExceptionClassName(early), "RazezAraruz.DurezException");
    EXPECT_EQ(ExceptionMessage(early), "Transform child out of bounds");
    for (Transform* kid : kids)
    {
        ASSERT_TRUE(enumerator->MoveNext());
        // The enumerator must hand out the same wrappers that Wrap returns, in the order the
        // children were attached.
        EXPECT_EQ(enumerator->get_Current(), Wrap(kid));
    }
    // After three children the fourth step reports the end, and Current is then past the last
    // child and raises again.
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { enumerator->get_Current(); })),
              "RazezAraruz.DurezException");
}

TEST_F(TransformIcalls, FindFollowsAPathOfChildNames)
{
    Transform* root = Node("root");
    Transform* board = Node("Board", root);
    Node("Other", root);
    // Lies two levels below the root, so it is reachable by path but not by its name alone.
    Transform* cell = Node("Cell", board);
    ManagedTransform* w = Wrap(root);
    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // Each part of the path is matched against direct children only, so "Cell" isn't found from
    // the root. A path that breaks off at a missing name gives null, not the last match. An empty
    // path means the transform itself, which also explains why "Board/" ends at Board.
    const Case cases[] = {
        {"Board", board},           {"Board/Cell", cell}, {"Cell", nullptr},
        {"Board/Missing", nullptr}, {"", root},           {"Board/", board},
    };
    for (const Case& k : cases)
        EXPECT_EQ(w->Find(scripting::StringNew(k.path)), k.expected != nullptr ? Wrap(k.expected) : nullptr)
            << "'" << k.path << "'";
    // Null isn't treated like the empty path: it raises and names the parameter.
    ScriptingExceptionPtr raised = CatchManaged([&] { w->Find(nullptr); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(raised), "name");
}
} // namespace
} // namespace enginetests
