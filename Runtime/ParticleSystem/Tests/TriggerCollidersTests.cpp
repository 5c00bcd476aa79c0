#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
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

namespace
{
// Marks the lanes whose sphere at the current position overlaps a collider's sphere.
struct SphereOverlap
{
    struct Sphere
    {
        float x, y, z, radius;
    };
    std::map<const Component*, Sphere> spheres;
    int calls = 0;
    void Mark(ParticleTriggerRecord* records, size_t recordCount, Component* const* colliders, size_t count)
    {
        ++calls;
        for (size_t r = 0; r < recordCount; ++r)
            for (int lane = 0; lane < 4; ++lane)
                for (size_t c = 0; c < count; ++c)
                {
                    const Sphere& s = spheres.at(colliders[c]);
                    const float dx = records[r].currentX[lane] - s.x, dy = records[r].currentY[lane] - s.y,
                                dz = records[r].currentZ[lane] - s.z,
                                reach = s.radius + records[r].radius[lane];
                    if (dx * dx + dy * dy + dz * dz <= reach * reach)
                        records[r].result[lane] = 1;
                }
    }
};
struct Overlap3D : IRaycast, SphereOverlap
{
    void OverlapParticleTriggers(ParticleTriggerRecord* records, size_t recordCount,
                                 Component* const* colliders, size_t count) override
    {
        Mark(records, recordCount, colliders, count);
    }
};
struct Overlap2D : IPhysics2D, SphereOverlap
{
    void OverlapParticleTriggers(ParticleTriggerRecord* records, size_t recordCount,
                                 Component* const* colliders, size_t count) override
    {
        Mark(records, recordCount, colliders, count);
    }
};

class TriggerUpdateTest : public TriggerCollidersTest
{
protected:
    void SetUp() override
    {
        TriggerCollidersTest::SetUp();
        SetIRaycast(&overlap3D);
        SetPhysicsManager2D(&overlap2D);
        ASSERT_TRUE(ParticleStorageResize(*storage, 6));
        // Particles along x at 0, 1, ..., 5, size 1 (radius 0.5), at rest.
        for (size_t i = 0; i < 6; ++i)
        {
            storage->position[0][i] = float(i);
            storage->startSize[0][i] = 1.0f;
            storage->agePercent[i] = 10.0f;
        }
    }
    void TearDown() override
    {
        SetIRaycast(nullptr);
        SetPhysicsManager2D(nullptr);
        ParticleStorageRelease(storage);
        TriggerCollidersTest::TearDown();
    }
    std::vector<uint32_t> List(int k) const
    {
        return std::vector<uint32_t>(storage->triggerLists[k].begin(), storage->triggerLists[k].end());
    }
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    Overlap3D overlap3D;
    Overlap2D overlap2D;
};
} // namespace

TEST_F(TriggerUpdateTest, BothKindsMarkParticlesInside)
{
    const std::vector<Component*> box = Carrying<SphereCollider>();
    const std::vector<Component*> flat = Carrying<Collider2D>();
    overlap3D.spheres[box[0]] = {0.0f, 0.0f, 0.0f, 0.6f};  // reaches particles 0 and 1
    overlap2D.spheres[flat[0]] = {5.0f, 0.0f, 0.0f, 0.1f}; // reaches particle 5
    TriggerModule module;
    module.inside = kOverlapActionCallback;
    module.outside = kOverlapActionCallback;
    module.collisionShapes[0] = PPtr<Component>(box[0]);
    module.collisionShapes[1] = PPtr<Component>(flat[0]);
    TriggerModuleUpdate(module, *storage, 1, 0.0f, nullptr, TriggerFireHook{});
    EXPECT_EQ(List(0), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(List(1), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(overlap3D.calls, 1);
    EXPECT_EQ(overlap2D.calls, 1);
    // A second update starts from empty inside and outside lists.
    TriggerModuleUpdate(module, *storage, 0, 0.0f, nullptr, TriggerFireHook{});
    EXPECT_EQ(List(0), (std::vector<uint32_t>{0, 1, 5}));
}

TEST_F(TriggerUpdateTest, NothingIsLookedUpOrQueriedWithoutWork)
{
    const std::vector<Component*> box = Carrying<Collider>();
    overlap3D.spheres[box[0]] = {0.0f, 0.0f, 0.0f, 10.0f};
    const struct
    {
        int32_t inside;
        size_t first;
    } cases[] = {{kOverlapActionIgnore, 0}, {kOverlapActionKill, 6}};
    for (const auto& c : cases)
    {
        TriggerModule module;
        module.inside = c.inside;
        module.collisionShapes[0] = PPtr<Component>(box[0]);
        TriggerModuleUpdate(module, *storage, c.first, 0.0f, nullptr, TriggerFireHook{});
    }
    EXPECT_EQ(overlap3D.calls, 0);
    EXPECT_EQ(overlap2D.calls, 0);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(storage->agePercent[i], 10.0f);
}

TEST_F(TriggerUpdateTest, InsideKillsAndSizeTwoReachesOne)
{
    const std::vector<Component*> box = Carrying<Collider>();
    overlap3D.spheres[box[0]] = {3.0f, 0.0f, 0.0f, 0.0f};
    storage->startSize[0][2] = 2.0f; // radius 1: touches x = 3
    TriggerModule module;            // inside kills by default
    module.collisionShapes[2] = PPtr<Component>(box[0]);
    std::vector<size_t> fired;
    TriggerFireHook hook{[](void* user, size_t i) { static_cast<std::vector<size_t>*>(user)->push_back(i); },
                         &fired};
    TriggerModuleUpdate(module, *storage, 0, 0.0f, nullptr, hook);
    std::vector<size_t> killed;
    for (size_t i = 0; i < 6; ++i)
        if (storage->agePercent[i] >= 100.0f)
            killed.push_back(i);
    EXPECT_EQ(killed, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(fired, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(overlap2D.calls, 0);
}
