/*
 * Sets up and takes down a small object world for constraint tests: it registers the runtime
 * types, builds GameObject and Transform pairs on request, and deletes everything at the end.
 * SetUpScene has to run before Node, because objects are produced from the registered types.
 * TearDown deletes the objects while those types still exist. The global list gBuilt collects
 * names during a test, and TakeBuilt hands them out as one string.
 */
#include "Runtime/Animation/Constraints/Tests/ConstraintTestSupport.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Transform/TransformPlacement.h"
#include "Runtime/Utilities/DynamicArray.h"

IMPLEMENT_OBJECT_CLASS(TestConstraint, 9741, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(PositionConstraint, 9742, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RotationConstraint, 9743, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(ScaleConstraint, 9744, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(ParentConstraint, 9745, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(AimConstraint, 9746, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(LookAtConstraint, 9747, "", kObjectClassNone)

void ConstraintSceneTest::SetUpScene(bool registerConstraintClasses)
{
    // ASSERT_TRUE leaves only this function when it fails, so a caller goes on unless it checks
    // for a fatal failure itself. The tables come first and general classes are registered before
    // the more specific ones.
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(Component::RegisterClass("Core"));
    ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
    ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
    ASSERT_TRUE(Behaviour::RegisterBehaviourClass("Core"));
    if (registerConstraintClasses)
    {
        ASSERT_TRUE(ConstraintBehaviour::RegisterClass("Animation"));
        ASSERT_TRUE(TestConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(PositionConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(RotationConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(ScaleConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(ParentConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(AimConstraint::RegisterClass("Animation"));
        ASSERT_TRUE(LookAtConstraint::RegisterClass("Animation"));
    }
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    gBuilt.clear();
}

void ConstraintSceneTest::TearDown()
{
    DeleteAllObjects();
    CallRuntimeTypeCleanups();
    // Counted after the deletions but before the tables go away, so an object left behind by a
    // test is reported here.
    EXPECT_EQ(GetLiveObjectCount(), 0u);
    DestroyObjectTablesAndTypeRegistry();
    // Swapping with an empty vector also frees the buffer, which clear() would keep in this global
    // after the test.
    std::vector<std::string>().swap(gBuilt);
}

Transform* ConstraintSceneTest::Node(const char* name, Transform* parent, const Vector3f& position,
                                     bool activate)
{
    GameObject* go = Produce<GameObject>();
    go->SetName(name);
    Transform* t = Produce<Transform>();
    t->Reset();
    t->SetSerializedTRS(position, Quaternionf::identity(), Vector3f(1, 1, 1));
    // EXPECT is used because ASSERT macros need a function returning void.
    EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
    if (parent != nullptr)
    {
        // The given position is kept as the local one, so it is relative to the parent and not a
        // world position.
        EXPECT_TRUE(TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays));
    }
    // Activation comes last, when the Transform is attached and the parent is set.
    if (activate)
        GameObjectActivate(*go);
    return t;
}

// Joins the names with single spaces, so "A" and "B" give "A B" and an empty list gives "".
// Clearing the list means the next call returns only names added since.
std::string ConstraintSceneTest::TakeBuilt()
{
    std::string joined;
    for (const std::string& name : gBuilt)
        joined += (joined.empty() ? "" : " ") + name;
    gBuilt.clear();
    return joined;
}

void ConstraintSceneTest::DeleteAllObjects()
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindAllObjectsOfType(Object::GetClassRuntimeType(), all, ObjectSortMode::kByInstanceID);
    // Out of the constraint manager first: it must never keep a node of a deleted behaviour.
    for (Object* o : all)
        if (o->Is<ConstraintBehaviour>())
            static_cast<Behaviour*>(o)->SetEnabled(false);
    // Roots are found by their missing parent, so this must run before the next loop clears the
    // parent links and makes every transform look like a root.
    for (Object* o : all)
        if (o->Is<Transform>() && static_cast<Transform*>(o)->GetParent() == nullptr)
            TransformDestroyHierarchy(*static_cast<Transform*>(o));
    for (Object* o : all)
    {
        if (o->Is<Transform>())
        {
            Transform* t = static_cast<Transform*>(o);
            // Cuts the links in both directions, between parents and children and between
            // components and their GameObject, so the deletions below do not follow a pointer to
            // an object already deleted.
            t->SetHierarchyInternal(nullptr, -1);
            NoteTransformPlacementChange();
            t->SetParentInternal(nullptr);
            t->GetChildrenInternal().clear();
        }
        if (o->Is<Component>())
            static_cast<Component*>(o)->SetGameObjectInternal(nullptr);
        if (o->Is<GameObject>())
            static_cast<GameObject*>(o)->GetComponentList().clear();
    }
    for (Object* o : all)
        DeleteObjectInternal(o);
}
