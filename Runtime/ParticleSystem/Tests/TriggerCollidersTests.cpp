/*
 * Tests the trigger module at three depths: collecting colliders from its shape slots, one module
 * update over a hand-filled storage, and whole particle systems stepped frame by frame. Fake 3D
 * and 2D queries sit in the two physics slots; both run the same sphere test and write hits into
 * the trigger records, which the module turns into list entries, kills and sub-emitter bursts. The
 * stepped tests read the lists through a probe component that copies them when the trigger message
 * arrives. Fixtures must register the classes and fill the physics slots before a test body runs,
 * and they empty the slots again in teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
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
// A class derived from Collider, so the tests also cover a component whose exact type is not
// Collider but which must still count as a 3D collider.
class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider)
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
};
// Derives from Component directly, so a check for the Collider base cannot match it. The gathering
// code has to recognise 2D colliders separately and put them in their own list.
class Collider2D : public Component
{
    DECLARE_OBJECT_CLASS(Collider2D, Component)
public:
    Collider2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
// Has neither collider class as a base, so a search through a game object's components has to pass
// over it.
class PlainComponent : public Component
{
    DECLARE_OBJECT_CLASS(PlainComponent, Component)
public:
    PlainComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
} // namespace

// The numeric class ids must differ from one another, including the one TriggerProbe takes further
// down.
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
        // The object tables and the type registry come first because the registrations below write
        // to them. Base classes are registered before the classes derived from them, and the
        // runtime types are initialised after the last registration. ASSERT stops the setup at the
        // first failure.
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
        // Deletes in reverse order of creation, so components go before the game object that was
        // made ahead of them. The lookup by id skips objects a test has already deleted; keeping
        // raw pointers here would leave dangling ones. The test and decrement in one expression
        // let the unsigned index end at 0 without wrapping.
        for (size_t i = created.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(created[i]))
                DeleteObjectInternal(object);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }
    // Creates an object of T's runtime type, which makes the static_cast valid, and notes its id
    // so that TearDown can delete it.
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
        // Made before the components, so the reverse deletion in TearDown reaches it after them.
        GameObject* go = Make<GameObject>();
        go->Reset();
        // A braced list is evaluated left to right, so both creation and attachment follow the
        // order of the template arguments. The tests rely on this, because the first collider on
        // an object is the one that counts.
        std::vector<Component*> components = {Make<T>()...};
        for (Component* c : components)
            EXPECT_TRUE(GameObjectAddComponentInternal(*go, c));
        return components;
    }
    // Instance ids in order of creation, not pointers, because a test may delete an object itself.
    std::vector<int32_t> created;
};

// Copies into a std::vector so that gtest can compare and print the contents.
std::vector<Component*> Items(const dynamic_array<Component*>& list)
{
    return std::vector<Component*>(list.begin(), list.end());
}
} // namespace

// Slot 0 names a 3D collider, but its object carries a 2D one first, so first2D[0] lands in the 2D
// list. Slot 2 names a plain component and leads to the SphereCollider beside it. Slots 1, 3 and 5
// add nothing: no collider on the object, an empty slot, and a component without a game object.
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
    // The same collider appears twice because slots 2 and 4 lead to the same object: duplicates
    // are kept, one entry per slot.
    EXPECT_EQ(Items(colliders3D), (std::vector<Component*>{plain3D[1], plain3D[1]}));
    EXPECT_EQ(Items(colliders2D), (std::vector<Component*>{first2D[0]}));
}

TEST_F(TriggerCollidersTest, ReferencesNotLoadedAddNothing)
{
    const std::vector<Component*> target = Carrying<Collider>();
    TriggerModule module;
    module.collisionShapes[0] = PPtr<Component>(target[0]);
    // Read before the deletion, since the object cannot be asked for its id afterwards. The slot
    // still holds a reference to that id.
    const int32_t id = target[0]->GetInstanceID();
    DeleteObjectInternal(target[0]);
    // Confirms the precondition: the id no longer maps to an object, so what follows really
    // exercises an unresolved reference.
    ASSERT_EQ(InstanceIDMapFind(id), nullptr);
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
    // Where each fake collider is and how large. A collider must be entered here before it is
    // queried: at() throws for one that is missing, which fails the test instead of quietly
    // counting as no overlap.
    std::map<const Component*, Sphere> spheres;
    // Counts queries, not particles or colliders, so a test can tell whether the module asked at
    // all.
    int calls = 0;
    // A record holds four particles side by side, one per lane. Results are only ever set to 1 and
    // never cleared, so a lane stays marked once one of the colliders reaches it, whatever the
    // later ones say.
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
                    // Compares squared distances to avoid a square root. Touching counts as
                    // overlap because of the <=: a point collider at distance 1 from a particle of
                    // radius 1 is a hit.
                    if (dx * dx + dy * dy + dz * dz <= reach * reach)
                        records[r].result[lane] = 1;
                }
    }
};
// Joins the query interface to the shared sphere test. Each of the two fakes has its own spheres
// and call counter, so a test can see which physics slot was asked.
struct Overlap3D : IRaycast, SphereOverlap
{
    void TestParticlesAgainstColliders(ParticleTriggerRecord* records, size_t recordCount,
                                       Component* const* colliders, size_t count) override
    {
        Mark(records, recordCount, colliders, count);
    }
};
struct Overlap2D : IPhysics2D, SphereOverlap
{
    void TestParticleSegments(ParticleTriggerRecord* records, size_t recordCount, Component* const* colliders,
                              size_t count) override
    {
        Mark(records, recordCount, colliders, count);
    }
};

// Drives TriggerModuleUpdate directly on a storage, without a particle system, so the test chooses
// the first particle to handle and the fire hook.
class TriggerUpdateTest : public TriggerCollidersTest
{
protected:
    void SetUp() override
    {
        TriggerCollidersTest::SetUp();
        SetIRaycast(&overlap3D);
        SetPhysicsManager2D(&overlap2D);
        // The storage needs room for six particles before the loop writes their fields. Six also
        // spans more than one record of four lanes.
        ASSERT_TRUE(ParticleStorageResize(*storage, 6));
        // Particles along x at 0, 1, ..., 5, size 1 (radius 0.5), at rest.
        for (size_t i = 0; i < 6; ++i)
        {
            storage->position[0][i] = float(i);
            storage->startSize[0][i] = 1.0f;
            // Well below 100, the value at which a particle counts as dead here, so a kill shows
            // up as a jump in age.
            storage->agePercent[i] = 10.0f;
        }
    }
    void TearDown() override
    {
        // Empties the slots because the fakes are members of this fixture and are destroyed with
        // it; a pointer left behind would dangle.
        SetIRaycast(nullptr);
        SetPhysicsManager2D(nullptr);
        ParticleStorageRelease(storage);
        TriggerCollidersTest::TearDown();
    }
    // Copies trigger list k: 0 holds the particles inside, 1 those outside, 2 those that entered
    // and 3 those that left.
    std::vector<uint32_t> List(int k) const
    {
        return std::vector<uint32_t>(storage->triggerLists[k].begin(), storage->triggerLists[k].end());
    }
    // Created along with the fixture, before SetUp runs, and released by hand in TearDown.
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    Overlap3D overlap3D;
    Overlap2D overlap2D;
};
} // namespace

TEST_F(TriggerUpdateTest, BothKindsMarkParticlesInside)
{
    const std::vector<Component*> box = Carrying<SphereCollider>();
    const std::vector<Component*> flat = Carrying<Collider2D>();
    // The reach is 0.6 + 0.5 = 1.1, which covers x = 0 and x = 1 but not x = 2. For the 2D sphere
    // below it is 0.1 + 0.5 = 0.6, too short for particle 4 at distance 1.
    overlap3D.spheres[box[0]] = {0.0f, 0.0f, 0.0f, 0.6f};  // reaches particles 0 and 1
    overlap2D.spheres[flat[0]] = {5.0f, 0.0f, 0.0f, 0.1f}; // reaches particle 5
    TriggerModule module;
    module.inside = kOverlapActionCallback;
    module.outside = kOverlapActionCallback;
    module.collisionShapes[0] = PPtr<Component>(box[0]);
    module.collisionShapes[1] = PPtr<Component>(flat[0]);
    // The 1 is the first particle to handle. Particle 0 overlaps the 3D sphere but lies before
    // that start, so it shows up in neither list; the second update starts at 0 and does list it.
    TriggerModuleUpdate(module, *storage, 1, 0.0f, nullptr, TriggerFireHook{});
    EXPECT_EQ(List(0), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(List(1), (std::vector<uint32_t>{2, 3, 4}));
    // One query per kind is enough for all the particles: the records and the colliders are passed
    // as whole arrays.
    EXPECT_EQ(overlap3D.calls, 1);
    EXPECT_EQ(overlap2D.calls, 1);
    // A second update starts from empty inside and outside lists.
    TriggerModuleUpdate(module, *storage, 0, 0.0f, nullptr, TriggerFireHook{});
    EXPECT_EQ(List(0), (std::vector<uint32_t>{0, 1, 5}));
}

TEST_F(TriggerUpdateTest, NothingIsLookedUpOrQueriedWithoutWork)
{
    const std::vector<Component*> box = Carrying<Collider>();
    // Radius 10 covers all six particles, so a query made by mistake would also have particles to
    // kill.
    overlap3D.spheres[box[0]] = {0.0f, 0.0f, 0.0f, 10.0f};
    const struct
    {
        int32_t inside;
        // With 6 the range starts at the particle count and is empty, so even a kill action has
        // nothing to work on. The other case has particles but no action.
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
    // A collider of radius 0 leaves the reach to the particle alone. Particle 3 sits on it,
    // particle 2 has radius 1 and just touches it, and particle 4, also at distance 1, has radius
    // 0.5 and misses.
    overlap3D.spheres[box[0]] = {3.0f, 0.0f, 0.0f, 0.0f};
    storage->startSize[0][2] = 2.0f; // radius 1: touches x = 3
    TriggerModule module;            // inside kills by default
    // Slots 0 and 1 stay empty, which shows that a gap does not end the search through the slots.
    module.collisionShapes[2] = PPtr<Component>(box[0]);
    std::vector<size_t> fired;
    // A lambda without captures converts to a plain function pointer, so the vector to fill
    // travels through the user pointer.
    TriggerFireHook hook{[](void* user, size_t i) { static_cast<std::vector<size_t>*>(user)->push_back(i); },
                         &fired};
    TriggerModuleUpdate(module, *storage, 0, 0.0f, nullptr, hook);
    std::vector<size_t> killed;
    // A kill raises the age to 100 percent and leaves the particle in the storage, so the indices
    // still match the starting positions.
    for (size_t i = 0; i < 6; ++i)
        if (storage->agePercent[i] >= 100.0f)
            killed.push_back(i);
    EXPECT_EQ(killed, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(fired, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(overlap2D.calls, 0);
}

namespace
{
// Keeps what the system's four trigger lists held each time its trigger message arrived.
class TriggerProbe : public Component
{
    DECLARE_OBJECT_CLASS(TriggerProbe, Component)
public:
    TriggerProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Must be set before the first trigger message arrives, because OnTrigger follows it without a
    // check.
    const ParticleSystem* system = nullptr;
    // Entries pile up over all messages: a particle recorded in two updates appears twice. Tests
    // use this to tell once from every update.
    std::vector<uint32_t> heard[4];
    int messages = 0;
};
} // namespace

IMPLEMENT_OBJECT_CLASS(TriggerProbe, 9475, "", kObjectClassNone)

namespace
{
// Reads the lists from the system, not from the message data, and copies them at once because the
// next update refills them.
void OnTrigger(Object* receiver, int32_t, MessageData&)
{
    TriggerProbe& probe = *static_cast<TriggerProbe*>(receiver);
    ++probe.messages;
    for (int k = 0; k < 4; ++k)
        for (uint32_t index : probe.system->GetParticles().triggerLists[k])
            probe.heard[k].push_back(index);
}

// The triggers module inside the particle update: systems on the test world, updated one step a
// frame, with the stand-in colliders behind the physics slots.
class TriggerLoopTest : public ParticleSystemTestWorld
{
protected:
    bool RegisterMoreClasses() override
    {
        // Collider comes before SphereCollider, which derives from it. The && chain stops at the
        // first class that fails to register and reports false.
        return Collider::RegisterClass("Physics") && SphereCollider::RegisterClass("Physics") &&
               Collider2D::RegisterClass("Physics2D") && PlainComponent::RegisterClass("Core") &&
               TriggerProbe::RegisterClass("Core");
    }
    void SetUp() override
    {
        ParticleSystemTestWorld::SetUp();
        // The order matters: the message has to be in the list before the handler is initialised
        // with it, and the callback has to be registered before Resolve.
        messages.push_back(&kOnParticleTrigger);
        GetMessageHandler().Initialize(Object::GetClassRuntimeType(), messages);
        GetMessageHandler().RegisterCallback(TriggerProbe::GetClassRuntimeType(), kOnParticleTrigger,
                                             &OnTrigger, nullptr);
        GetMessageHandler().Resolve();
        SetIRaycast(&overlap3D);
        SetPhysicsManager2D(&overlap2D);
    }
    void TearDown() override
    {
        // The fakes leave the physics slots before the world is taken down, and the message
        // handler is cleaned up last.
        SetIRaycast(nullptr);
        SetPhysicsManager2D(nullptr);
        ParticleSystemTestWorld::TearDown();
        CleanupMessageHandler(GetMessageHandler());
    }

    // A collider component of class T on a new game object, overlapping within radius of centre.
    template <class T, class Overlap>
    T* MakeCollider(Overlap& overlap, const Vector3f& centre, float radius)
    {
        Transform* transform = MakeTransform();
        T* collider = Make<T>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*transform->GetGameObjectPtr(), collider));
        // Keyed by the collider's address in the fake the caller chose. That fake has to match the
        // kind of T, or the query that receives the collider will not find its sphere.
        overlap.spheres[collider] = {centre.x, centre.y, centre.z, radius};
        return collider;
    }

    // A system with the triggers module on and the given actions, its first shape slot on shape.
    ParticleSystem* MakeTriggerSystem(int32_t inside, int32_t outside, int32_t enter, int32_t exit,
                                      Component* shape, Transform** transform = nullptr)
    {
        ParticleSystem* system = MakeSystem(transform);
        // Without emission the system holds just the particles a test adds, so their indices
        // follow the order of the Add calls.
        system->GetModules().emission.rateOverTime.scalar = 0.0f;
        TriggerModule& trigger = system->GetModules().trigger;
        trigger.enabled = true;
        trigger.inside = inside;
        trigger.outside = outside;
        trigger.enter = enter;
        trigger.exit = exit;
        // With no shape the slots keep their defaults. The shape may be any component of the
        // object that carries the collider, such as its Transform.
        if (shape != nullptr)
            trigger.collisionShapes[0] = PPtr<Component>(shape);
        TriggerProbe* probe = Make<TriggerProbe>();
        // Set before the probe is attached, so a message cannot reach a probe without a system.
        probe->system = system;
        EXPECT_TRUE(GameObjectAddComponentInternal(system->GetGameObject(), probe));
        probes[system] = probe;
        return system;
    }

    // A particle of 100 s life at position, moving with velocity, of the given size.
    static void Add(ParticleSystem& system, const Vector3f& position, const Vector3f& velocity,
                    float size = 1.0f)
    {
        ParticleRecord record;
        record.position = position;
        record.velocity = velocity;
        record.startSize = Vector3f(size, size, size);
        record.color = ColorRGBA32(255, 255, 255, 255);
        record.randomSeed = 7;
        // One step of 0.1 s out of 100 s ages a particle by 0.1 percent. After a few steps its age
        // is still under 1, so an age of 100 can only come from a kill.
        record.startLifetime = 100.0f;
        record.remainingLifetime = 100.0f;
        system.EmitParticle(record);
    }

    // One frame of 0.1 s, one step.
    static void Step(ParticleSystem& system)
    {
        UpdateImmediate(system, 0.1f, 0, 0, ParticleTestFrameTime(0.1f, 0.3f));
    }

    // Every index the system's trigger messages carried in list k so far.
    std::vector<uint32_t> List(const ParticleSystem& system, int k) { return probes.at(&system)->heard[k]; }

    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    // Finds the probe for a system. A system made without MakeTriggerSystem has no entry, and List
    // would throw for it.
    std::map<const ParticleSystem*, TriggerProbe*> probes;
    Overlap3D overlap3D;
    Overlap2D overlap2D;
};
} // namespace

TEST_F(TriggerLoopTest, AllActionsOffQueryNothingAndTouchNoParticle)
{
    // The sphere covers the particle by far, so the zero call counts come from the actions being
    // off and not from a lack of overlap.
    Collider* box = MakeCollider<Collider>(overlap3D, Vector3f(0.0f, 0.0f, 0.0f), 100.0f);
    ParticleSystem* system = MakeTriggerSystem(0, 0, 0, 0, box);
    Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    for (int frame = 0; frame < 3; ++frame)
        Step(*system);
    EXPECT_EQ(overlap3D.calls, 0);
    EXPECT_EQ(overlap2D.calls, 0);
    EXPECT_EQ(system->GetParticleCount(), 1u);
    EXPECT_LT(system->GetParticles().agePercent[0], 1.0f);
    // With neither enter nor exit in use there is no need to remember who was inside, so the
    // per-particle bits stay off.
    EXPECT_FALSE(system->GetParticles().usesTriggerBits);
}

TEST_F(TriggerLoopTest, TheFirstColliderOfTheObjectDecidesTheSlotAndInsideKills)
{
    // The object carries a 2D collider before a 3D one: only the 2D slot is asked.
    Transform* holder = MakeTransform();
    Collider2D* flat = Make<Collider2D>();
    Collider* solid = Make<Collider>();
    ASSERT_TRUE(GameObjectAddComponentInternal(*holder->GetGameObjectPtr(), flat));
    ASSERT_TRUE(GameObjectAddComponentInternal(*holder->GetGameObjectPtr(), solid));
    overlap2D.spheres[flat] = {0.0f, 0.0f, 0.0f, 0.5f};
    // Placed on the second particle: if the 3D slot were asked too, that particle would be killed
    // as well.
    overlap3D.spheres[solid] = {10.0f, 0.0f, 0.0f, 0.5f};
    // The slot refers to the Transform, so the collider has to be found through the game object.
    ParticleSystem* system = MakeTriggerSystem(kOverlapActionKill, 0, 0, 0, holder);
    Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Add(*system, Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Step(*system);
    EXPECT_EQ(overlap2D.calls, 1);
    EXPECT_EQ(overlap3D.calls, 0);
    ASSERT_EQ(system->GetParticleCount(), 2u);
    EXPECT_EQ(system->GetParticles().agePercent[0], 100.0f) << "killed in the update it touched";
    EXPECT_LT(system->GetParticles().agePercent[1], 1.0f);
    // Dead particles are removed during the next step, not in the update that kills them. The
    // survivor then moves down to index 0.
    Step(*system);
    ASSERT_EQ(system->GetParticleCount(), 1u) << "removed by the next step";
    EXPECT_EQ(system->GetParticles().position[0][0], 10.0f);
}

TEST_F(TriggerLoopTest, EnterIsRecordedOnceAndExitRecordsOrKillsInTheUpdateItLeaves)
{
    // A particle enters the sphere around x = 1 in the first update, stays for three, and leaves
    // in the fifth; a second one never comes near.
    struct Case
    {
        int32_t enter, exit;
        std::vector<uint32_t> enterList, exitList;
        bool killedOnLeaving;
    };
    const Case cases[] = {
        {kOverlapActionCallback, kOverlapActionIgnore, {0}, {}, false},
        {kOverlapActionIgnore, kOverlapActionCallback, {}, {0}, false},
        {kOverlapActionIgnore, kOverlapActionKill, {}, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enter " << c.enter << " exit " << c.exit);
        // Drops the spheres of the previous case, so just the new ball can be hit.
        overlap3D.spheres.clear();
        SphereCollider* ball = MakeCollider<SphereCollider>(overlap3D, Vector3f(1.0f, 0.0f, 0.0f), 0.2f);
        ParticleSystem* system = MakeTriggerSystem(0, 0, c.enter, c.exit, ball);
        // 0.5 a step: x = 0.5, 1.0, 1.5, 2.0 ... with radius 0.5 (size 1) reaching 0.3 .. 1.7.
        Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f));
        Add(*system, Vector3f(0.0f, 50.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        // The distances to x = 1 are 0.5, 0 and 0.5, all within the reach of 0.2 + 0.5 = 0.7. The
        // particle enters in the first step because a new particle counts as having been outside;
        // the next two steps must not record it again.
        for (int frame = 0; frame < 3; ++frame)
            Step(*system);
        EXPECT_EQ(List(*system, 2), c.enterList);
        EXPECT_TRUE(List(*system, 3).empty());
        // The distance is now 1.0, beyond 0.7, so this fourth step is the one in which the
        // particle leaves. A kill on exit ages it to 100 here without an entry in the exit list.
        Step(*system); // x = 2.0: outside again
        EXPECT_EQ(List(*system, 2), c.enterList);
        EXPECT_EQ(List(*system, 3), c.exitList);
        ASSERT_EQ(system->GetParticleCount(), 2u);
        EXPECT_EQ(system->GetParticles().agePercent[0] == 100.0f, c.killedOnLeaving);
        Step(*system);
        EXPECT_EQ(List(*system, 3), c.exitList) << "recorded once";
        EXPECT_EQ(system->GetParticleCount(), c.killedOnLeaving ? 1u : 2u);
    }
}

TEST_F(TriggerLoopTest, WithoutAColliderTheParticlesInsideHaveLeft)
{
    struct Case
    {
        int32_t exit;
        std::vector<uint32_t> exitList;
        bool killed;
    };
    const Case cases[] = {{kOverlapActionCallback, {0, 1}, false}, {kOverlapActionKill, {}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.exit);
        Collider* box = MakeCollider<Collider>(overlap3D, Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
        // Outside kills in both cases, so the later steps also show that this action does not
        // apply once no collider is left.
        ParticleSystem* system = MakeTriggerSystem(0, kOverlapActionKill, 0, c.exit, box);
        Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Add(*system, Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Add(*system, Vector3f(30.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        // Particles 0 and 1 lie within the reach of 1.0 + 0.5 = 1.5 and are remembered as inside.
        // Particle 2 at x = 30 was never inside, so it can be killed as outside but cannot leave.
        Step(*system);
        ASSERT_EQ(system->GetParticleCount(), 3u);
        EXPECT_EQ(system->GetParticles().agePercent[2], 100.0f) << "outside kills while a collider exists";
        Step(*system); // the outside particle is removed
        ASSERT_EQ(system->GetParticleCount(), 2u);

        // The collider goes away: the reference no longer resolves.
        const int calls = overlap3D.calls;
        DeleteObjectInternal(box);
        // No collider resolves, so no query is made, yet the remembered particles are treated as
        // having left. With the callback action they are listed and stay alive, although the
        // outside action is set to kill.
        Step(*system);
        EXPECT_EQ(overlap3D.calls, calls);
        EXPECT_EQ(List(*system, 3), c.exitList);
        const ParticleStorage& storage = system->GetParticles();
        ASSERT_EQ(system->GetParticleCount(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(storage.agePercent[i] == 100.0f, c.killed) << i;
            // The bits must be cleared here, or the next update would see the same particles leave
            // a second time.
            EXPECT_FALSE(storage.triggerBits.Get(i)) << i;
        }
        // Nothing is inside any more: a further update records and kills nothing.
        Step(*system);
        EXPECT_EQ(List(*system, 3), c.exitList);
        EXPECT_EQ(system->GetParticleCount(), c.killed ? 0u : 2u);
    }
}

TEST_F(TriggerLoopTest, ASizeTwoParticleIsTestedWithRadiusOneTimesTheScale)
{
    struct Case
    {
        float distance, radiusScale;
        bool inside;
    };
    // The reach is size / 2 times the scale, as the collider is a point. 1.0 reaches a distance of
    // 1.0 but not 1.05, a scale of 2 gives 2.0 and just touches, and 0.4 falls short of 0.5.
    const Case cases[] = {{1.0f, 1.0f, true}, {1.05f, 1.0f, false}, {2.0f, 2.0f, true}, {0.5f, 0.4f, false}};
    for (const Case& c : cases)
    {
        overlap3D.spheres.clear();
        Collider* point = MakeCollider<Collider>(overlap3D, Vector3f(c.distance, 0.0f, 0.0f), 0.0f);
        ParticleSystem* system = MakeTriggerSystem(kOverlapActionCallback, 0, 0, 0, point);
        system->GetModules().trigger.radiusScale = c.radiusScale;
        Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), 2.0f);
        Step(*system);
        EXPECT_EQ(List(*system, 0), c.inside ? std::vector<uint32_t>{0} : std::vector<uint32_t>{})
            << c.distance << " " << c.radiusScale;
    }
}

TEST_F(TriggerLoopTest, ALocalSystemIsTestedInWorldSpace)
{
    Collider* box = MakeCollider<Collider>(overlap3D, Vector3f(5.0f, 0.0f, 0.0f), 0.1f);
    Transform* transform = nullptr;
    ParticleSystem* system =
        MakeTriggerSystem(kOverlapActionCallback, kOverlapActionCallback, 0, 0, box, &transform);
    system->GetParameters().moveWithTransform = kParticleSimulationSpaceLocal;
    // Moves the system onto the collider. Local x = 0 becomes world x = 5 and is inside; local x =
    // 5 becomes world x = 10 and is outside. Testing local positions directly would swap the two
    // lists.
    transform->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Add(*system, Vector3f(5.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Step(*system);
    EXPECT_EQ(List(*system, 0), (std::vector<uint32_t>{0}));
    EXPECT_EQ(List(*system, 1), (std::vector<uint32_t>{1}));
}

TEST_F(TriggerLoopTest, EachTriggeredParticleBurstsTheTriggerSubEmittersOnce)
{
    ParticleSystem* child = MakeSystem();
    // A point emitter: every particle starts where the system is.
    child->GetModules().shape.enabled = false;
    EmissionModule& emission = child->GetModules().emission;
    // The child emits nothing over time, so its particles come from the burst of three. Their 50 s
    // life keeps them present through both steps, and zero speed keeps them at the spot where they
    // were spawned.
    emission.rateOverTime.scalar = 0.0f;
    emission.m_BurstCount = 1;
    MinMaxCurveInit(emission.m_Bursts[0].countCurve, kCurveModeConstant, 3.0f);
    MinMaxCurveInit(child->GetModules().initial.startLifetime, kCurveModeConstant, 50.0f);
    MinMaxCurveInit(child->GetModules().initial.startSpeed, kCurveModeConstant, 0.0f);

    Collider* box = MakeCollider<Collider>(overlap3D, Vector3f(0.0f, 0.0f, 0.0f), 0.5f);
    struct Case
    {
        int32_t inside, kind;
        size_t childParticles;
    };
    // Killing inside fires once per particle (the particle is gone after); recording fires every
    // update it is inside; a death entry is not a trigger entry.
    const Case cases[] = {
        {kOverlapActionKill, kSubEmitterTrigger, 6},
        {kOverlapActionCallback, kSubEmitterTrigger, 12},
        {kOverlapActionKill, kSubEmitterCollision, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inside);
        // The child is shared by all cases, so its particles must be cleared or the counts would
        // add up.
        child->Stop(kParticleStopEmittingAndClear);
        ParticleSystem* system = MakeTriggerSystem(c.inside, 0, 0, 0, box);
        SubModule& sub = system->GetModules().sub;
        sub.enabled = true;
        SubEmitterData data;
        data.emitter = child;
        data.type = c.kind;
        sub.subEmitters.push_back(data);
        Add(*system, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Add(*system, Vector3f(0.0f, 0.2f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Add(*system, Vector3f(0.0f, 20.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Step(*system);
        Step(*system);
        EXPECT_EQ(child->GetParticleCount(), c.childParticles);
        const ParticleStorage& spawned = child->GetParticles();
        // The triggered particles sit at y = 0 and y = 0.2, the untouched one at y = 20. The limit
        // of 0.3 therefore shows that the bursts start at the particles that fired.
        for (size_t i = 0; i < spawned.GetParticleCount(); ++i)
            EXPECT_LT(std::fabs(spawned.position[1][i]), 0.3f) << "at a triggered particle";
    }
}
