#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/modules/TriggerModule.h"
#include "Runtime/ParticleSystem/modules/TriggerRecords.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Stand-ins for the physics modules' collider classes, found by their registered names.
class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component)
public:
    Collider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider)
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
};
class Collider2D : public Component
{
    DECLARE_OBJECT_CLASS(Collider2D, Component)
public:
    Collider2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
class PlainComponent : public Component
{
    DECLARE_OBJECT_CLASS(PlainComponent, Component)
public:
    PlainComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
} // namespace

IMPLEMENT_OBJECT_CLASS(Collider, 9471, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(SphereCollider, 9472, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Collider2D, 9473, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(PlainComponent, 9474, "", kObjectClassNone)

namespace
{
class TriggerCollidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Collider::RegisterClass("Physics"));
        ASSERT_TRUE(SphereCollider::RegisterClass("Physics"));
        ASSERT_TRUE(Collider2D::RegisterClass("Physics2D"));
        ASSERT_TRUE(PlainComponent::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }
    void TearDown() override
    {
        for (size_t i = created.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(created[i]))
                DeleteObjectInternal(object);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    // A game object carrying the components in order; returns them.
    template <class... T>
    std::vector<Component*> Carrying()
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        std::vector<Component*> components = {Make<T>()...};
        for (Component* c : components)
            EXPECT_TRUE(GameObjectAddComponentInternal(*go, c));
        return components;
    }
    std::vector<int32_t> created;
};

std::vector<Component*> Items(const dynamic_array<Component*>& list)
{
    return std::vector<Component*>(list.begin(), list.end());
}
} // namespace

TEST_F(TriggerCollidersTest, FirstColliderOfEachReferencedObjectInSlotOrder)
{
    const std::vector<Component*> plain3D = Carrying<PlainComponent, SphereCollider, Collider2D>();
    const std::vector<Component*> first2D = Carrying<Collider2D, Collider>();
    const std::vector<Component*> none = Carrying<PlainComponent>();
    TriggerModule module;
    module.collisionShapes[0] = PPtr<Component>(first2D[1]); // any component of the object will do
    module.collisionShapes[1] = PPtr<Component>(none[0]);
    module.collisionShapes[2] = PPtr<Component>(plain3D[0]);
    // slot 3 empty
    module.collisionShapes[4] = PPtr<Component>(plain3D[2]);             // the same collider again
    module.collisionShapes[5] = PPtr<Component>(Make<PlainComponent>()); // no game object

    dynamic_array<Component*> colliders3D(kMemTempAlloc), colliders2D(kMemTempAlloc);
    TriggerGatherColliders(module, colliders3D, colliders2D);
    EXPECT_EQ(Items(colliders3D), (std::vector<Component*>{plain3D[1], plain3D[1]}));
    EXPECT_EQ(Items(colliders2D), (std::vector<Component*>{first2D[0]}));
}

TEST_F(TriggerCollidersTest, ReferencesNotLoadedAddNothing)
{
    const std::vector<Component*> target = Carrying<Collider>();
    TriggerModule module;
    module.collisionShapes[0] = PPtr<Component>(target[0]);
    const int32_t id = target[0]->GetInstanceID();
    DeleteObjectInternal(target[0]);
    ASSERT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    dynamic_array<Component*> colliders3D(kMemTempAlloc), colliders2D(kMemTempAlloc);
    TriggerGatherColliders(module, colliders3D, colliders2D);
    EXPECT_TRUE(colliders3D.empty());
    EXPECT_TRUE(colliders2D.empty());
}
