/*
 * Exercises the particle module from three sides: its life in the engine's module slot, the
 * completion of scheduled particle jobs through that slot, and the plain functions that relate
 * module space to simulation space. The life-cycle test drives registration, start-up, per-module
 * and shutdown callbacks in that order and watches the slot after them. The synchronisation tests
 * share a fixture that builds the type registry, manager and module, then takes them down again.
 * The matrix and range tests need no engine state and compare against hand-made inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A matrix with every element different: element (row, column) = base + 4 * column + row.
Matrix4x4f Numbered(float base)
{
    // Base 1 gives 1 to 16 and base 100 gives 100 to 115, so the two matrices the tests pair share
    // no value and a swapped source shows up. Whole numbers this small are exact in float, which
    // lets the checks use plain equality.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = base + float(i);
    return m;
}

// Compares through Get(row, column) on both sides, so the storage order of the two matrix types
// does not matter.
void ExpectUpper3x3(const Matrix3x3f& m, const Matrix4x4f& source, const char* what)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(m.Get(row, column), source.Get(row, column)) << what << " " << row << "," << column;
}

void ExpectDiagonal(const Matrix3x3f& m, float x, float y, float z, const char* what)
{
    const float diagonal[3] = {x, y, z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(m.Get(row, column), row == column ? diagonal[row] : 0.0f)
                << what << " " << row << "," << column;
}

TEST(ParticlesModule, TheEngineStartUpFillsTheSlotAndTheCleanUpEmptiesIt)
{
    // The slot is process-wide state. This test needs it empty on entry, so a test that runs
    // earlier must have destroyed its module.
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    EXPECT_EQ(GetParticlesModule(), nullptr);
    ModuleCallbacks* modules = GetModuleCallbacks();
    ASSERT_NE(modules, nullptr);
    InitializeModules(modules);
    EXPECT_EQ(GetIParticleSystem(), nullptr) << "registration alone makes nothing";
    modules->startup.InvokeAll();
    ParticlesModule* module = GetParticlesModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetIParticleSystem(), module);
    // The module's address must be a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(module) % 16, 0u);
    modules->perModule.InvokeAll();
    EXPECT_EQ(GetIParticleSystem(), module) << "the per-module step does nothing";
    modules->shutdown.InvokeAll();
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    EXPECT_EQ(GetParticlesModule(), nullptr);
    ReleaseModuleCallbacks();
}

// Gives a test a registered type system, a live manager and a module in the slot. Objects made
// through Make are tracked and deleted at the end.
class ParticlesModuleSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables must exist before a class can register, and the registrations come before the
        // runtime types are initialised. ASSERT stops SetUp at the first failure.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        ParticleSystemManagerCreate([]() -> uint32_t { return 0; });
        ParticlesModuleCreate();
    }
    void TearDown() override
    {
        // The module goes first, then the free SyncAllSystems finishes pending jobs while the
        // manager and the particle systems they work on still exist.
        ParticlesModuleDestroy();
        SyncAllSystems();
        ParticleSystemManagerDestroy();
        // Deletes in reverse order of creation; the i-- > 0 form ends properly for an unsigned
        // index. The lookup by ID skips an object that has already gone, so nothing is deleted
        // twice.
        for (size_t i = created.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(created[i]))
                DeleteObjectInternal(object);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    template <class T>
    T* Make()
    {
        // Records the instance ID, not the pointer, because TearDown has to ask whether the object
        // still exists. The cast holds because the object is produced from T's own runtime type.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    ParticleSystem* MakePlaying()
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, Make<Transform>()));
        ParticleSystem* system = Make<ParticleSystem>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, system));
        GameObjectSetActive(*go, true);
        // Writes the playing state directly, without going through a play call, and clears
        // needsRestart. The system is not yet known to the manager; the test adds it.
        ParticleSystemState& s = system->GetState();
        s.playState = kParticlePlayStatePlaying;
        s.needsRestart = false;
        return system;
    }

    std::vector<int32_t> created;
};

TEST_F(ParticlesModuleSync, SyncWithNoSystemsReturnsAtOnce)
{
    ASSERT_EQ(GetParticleSystemManagerPtr()->GetCount(), 0u);
    IParticleSystem* slot = GetIParticleSystem();
    ASSERT_NE(slot, nullptr);
    slot->SyncAllSystems();
    EXPECT_EQ(GetParticleSystemManagerPtr()->GetCount(), 0u);
}

TEST_F(ParticlesModuleSync, SyncThroughTheSlotCompletesEveryPendingJob)
{
    ParticleSystem* systems[3] = {MakePlaying(), MakePlaying(), MakePlaying()};
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    for (ParticleSystem* system : systems)
        manager.Add(*system);
    // The workers exist just for this test: they start after the systems are added and are
    // destroyed after the sync has completed the jobs.
    JobSystemCreateWithWorkers(2);
    ParticleFrameTime time;
    // Both clocks get the same step, so the expected time of 0.02 holds whichever of them a system
    // follows.
    time.deltaTime = 0.02f;
    time.unscaledDeltaTime = 0.02f;
    ScheduleAll(manager, time, 1.0f);
    // Expects the flag to stay set until a sync clears it, however quickly a worker finishes the
    // job.
    for (ParticleSystem* system : systems)
        EXPECT_TRUE(system->jobPending);
    GetIParticleSystem()->SyncAllSystems();
    for (ParticleSystem* system : systems)
    {
        EXPECT_FALSE(system->jobPending);
        EXPECT_NEAR(system->GetState().time, 0.02f, 1e-7f) << "the job's work is visible";
    }
    JobSystemDestroy();
}

TEST(ModuleSpaceMatrices, EqualSpacesGiveIdentitiesAndFalse)
{
    const Matrix4x4f localToWorld = Numbered(1.0f);
    const Matrix4x4f worldToLocal = Numbered(100.0f);
    for (bool world : {false, true})
    {
        Matrix3x3f toSimulation = {}, toModule = {};
        EXPECT_FALSE(ModuleSpaceMatrices(toSimulation, toModule, world, world, localToWorld, worldToLocal));
        ExpectDiagonal(toSimulation, 1, 1, 1, "toSimulation");
        ExpectDiagonal(toModule, 1, 1, 1, "toModule");
        // The outputs start with values far from an identity, so a function that returned false
        // without writing them would fail here.
        Matrix4x4f toSimulation4 = Numbered(7.0f), toModule4 = Numbered(9.0f);
        EXPECT_FALSE(ModuleSpaceMatricesWithTranslation(toSimulation4, toModule4, world, world, localToWorld,
                                                        worldToLocal));
        // The diagonal of a 4 × 4 array lies at indices 0, 5, 10 and 15, the multiples of 5.
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(toSimulation4.m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
            EXPECT_EQ(toModule4.m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        }
    }
}

TEST(ModuleSpaceMatrices, DifferentSpacesPickTheMatrixThatCarriesTheModuleIntoTheSystem)
{
    const Matrix4x4f localToWorld = Numbered(1.0f);
    const Matrix4x4f worldToLocal = Numbered(100.0f);
    // Pairs the system's space with the source expected for each output; the module's space is the
    // opposite one.
    struct Case
    {
        bool systemInWorld;
        const Matrix4x4f* toSimulation;
        const Matrix4x4f* toModule;
    };
    const Case cases[] = {
        {false, &worldToLocal, &localToWorld}, // local system, world module
        {true, &localToWorld, &worldToLocal},  // world system, local module
    };
    for (const Case& c : cases)
    {
        Matrix3x3f toSimulation, toModule;
        EXPECT_TRUE(ModuleSpaceMatrices(toSimulation, toModule, c.systemInWorld, !c.systemInWorld,
                                        localToWorld, worldToLocal));
        ExpectUpper3x3(toSimulation, *c.toSimulation, "toSimulation");
        ExpectUpper3x3(toModule, *c.toModule, "toModule");

        Matrix4x4f toSimulation4, toModule4;
        EXPECT_TRUE(ModuleSpaceMatricesWithTranslation(toSimulation4, toModule4, c.systemInWorld,
                                                       !c.systemInWorld, localToWorld, worldToLocal));
        // Columns 0 to 2 hold the rotation and scale part and column 3 the translation; these
        // twelve elements must be copied exactly.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
            {
                EXPECT_EQ(toSimulation4.Get(row, column), c.toSimulation->Get(row, column)) << row << column;
                EXPECT_EQ(toModule4.Get(row, column), c.toModule->Get(row, column)) << row << column;
            }
        // The bottom row must be 0, 0, 0, 1 and not the source's. Numbered(1) has 4, 8, 12, 16
        // there, so a whole-matrix copy would fail.
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_EQ(toSimulation4.Get(3, column), column == 3 ? 1.0f : 0.0f);
            EXPECT_EQ(toModule4.Get(3, column), column == 3 ? 1.0f : 0.0f);
        }
    }
}

TEST(ModuleSpaceScaledRotation, EachPairOfSpaces)
{
    const Matrix4x4f localToWorld = Numbered(1.0f);
    const Matrix4x4f worldToLocal = Numbered(100.0f);
    const Vector3f scale(2.0f, 3.0f, 5.0f);

    ExpectDiagonal(ModuleSpaceScaledRotation(false, false, localToWorld, worldToLocal, scale), 1, 1, 1,
                   "both local: identity whatever the scale");
    ExpectDiagonal(ModuleSpaceScaledRotation(true, true, localToWorld, worldToLocal, scale), 2, 3, 5,
                   "both world: the scale");
    ExpectUpper3x3(ModuleSpaceScaledRotation(true, false, localToWorld, worldToLocal, scale), localToWorld,
                   "world system, local module");
    // Here the scale multiplies columns, not rows: element (0, 1) of worldToLocal is 104 and
    // becomes 104 × 3 = 312.
    const Matrix3x3f local = ModuleSpaceScaledRotation(false, true, localToWorld, worldToLocal, scale);
    const float factors[3] = {2.0f, 3.0f, 5.0f};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(local.Get(row, column), worldToLocal.Get(row, column) * factors[column])
                << row << column;
}

TEST(RangeToScaleOffset, MapsTheRangeOntoZeroToOne)
{
    struct Case
    {
        Vector2f range;
        float scale;
        float offset;
    };
    // For 2..6 the scale is 1 / (6 - 2) = 0.25 and the offset -2 × 0.25 = -0.5. The reversed range
    // 6..2 gives -0.25 and 1.5, so it maps 6 to 0 and 2 to 1.
    const Case cases[] = {
        {Vector2f(2.0f, 6.0f), 0.25f, -0.5f},
        {Vector2f(3.0f, 3.0f), 3.0f, -9.0f}, // an empty range keeps min as the scale
        {Vector2f(6.0f, 2.0f), -0.25f, 1.5f},
        {Vector2f(0.0f, 1.0f), 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float scale = 0.0f, offset = 0.0f;
        RangeToScaleOffset(scale, offset, c.range);
        EXPECT_FLOAT_EQ(scale, c.scale) << c.range.x << ".." << c.range.y;
        EXPECT_FLOAT_EQ(offset, c.offset) << c.range.x << ".." << c.range.y;
        // An empty range cannot reach both 0 and 1: with 3..3 both ends give 3 × 3 - 9 = 0, so the
        // end checks are skipped.
        if (c.range.x != c.range.y)
        {
            EXPECT_NEAR(c.range.x * scale + offset, 0.0f, 1e-6f);
            EXPECT_NEAR(c.range.y * scale + offset, 1.0f, 1e-6f);
        }
    }
}
} // namespace
