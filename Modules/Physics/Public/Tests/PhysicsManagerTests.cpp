// The physics manager's settings: defaults, the stored form of every version, renamed fields,
// clamps, the contact-offset and layer checks, the default material and the default scene.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitMaterial.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// Older and hand-made stored forms of the manager, read as its data.
class StoredPhysicsManager : public GlobalGameManager
{
    // Writes a record under the field names and version a test picks, which ReadStored then loads
    // into a real PhysicsManager. The members choose what is written: the flags and velocityName
    // pick field names, and version and withContactsGeneration decide which contact field is
    // present.
    DECLARE_OBJECT_CLASS(StoredPhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(StoredPhysicsManager)
public:
    StoredPhysicsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The numbers differ from the manager's own defaults, such as bounce 3 against 2, offset 0.02
    // against 0.01 and 9 iterations against 6. A value that was not read therefore cannot pass for
    // one that was.
    int16_t version = 7;
    bool oldBounceName = false;
    bool oldIterationNames = false;
    const char* velocityName = "m_DefaultSolverVelocityIterations";
    bool withContactsGeneration = true;
    float bounce = 3.0f;
    float contactOffset = 0.02f;
    int32_t iterations = 9;
    int32_t velocityIterations = 4;
    bool hitTriggers = false;
    bool pcm = false;
    int32_t contactsGeneration = 0;
    // 32 rows with all bits set, meaning that each layer collides with each other layer.
    std::vector<uint32_t> matrix = std::vector<uint32_t>(32, 0xFFFFFFFFu);
};

IMPLEMENT_OBJECT_CLASS(StoredPhysicsManager, 90551, "", kObjectClassNone)

template <class TransferFunction>
void StoredPhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is written with the record, and the branches below have to agree with it: a
    // version 3 record carries m_EnablePCM and not m_ContactsGeneration.
    transfer.SetVersion(version);
    Vector3f gravity(0, -3, 0);
    transfer.Transfer(gravity, "m_Gravity");
    transfer.Transfer(bounce, oldBounceName ? "m_BounceTreshold" : "m_BounceThreshold");
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    transfer.Transfer(iterations, oldIterationNames ? "m_SolverIterationCount" : "m_DefaultSolverIterations");
    transfer.Transfer(velocityIterations, velocityName);
    transfer.Transfer(hitTriggers, version == 1 ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    // A bool takes a single byte, so the stream is padded before the next field. The flag in the
    // version 3 branch needs the same.
    transfer.Align();
    // The old flag turns into the newer number on loading: true is expected to give contacts
    // generation 1 and false 0.
    if (version == 3)
    {
        transfer.Transfer(pcm, "m_EnablePCM");
        transfer.Align();
    }
    else if (withContactsGeneration)
    {
        transfer.Transfer(contactsGeneration, "m_ContactsGeneration");
    }
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
}

IMPLEMENT_OBJECT_TRANSFER(StoredPhysicsManager)
} // namespace

// Fixture with a scene made directly through CreatePhysicsScene, without the module start-up, and
// one default manager in the context.
class PhysicsManagerTest : public PhysicsModuleTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PhysicsManager::RegisterPhysicsManagerClass("Physics"));
        ASSERT_TRUE(PhysicMaterial::RegisterPhysicMaterialClass("Physics"));
        ASSERT_TRUE(StoredPhysicsManager::RegisterClass("Core"));
    }

    void SetUp() override
    {
        PhysicsModuleTest::SetUp();
        // The rows of StoredVersionsRenamesAndClamps with old names depend on this: without the
        // registered renames their values would not find their way to the current fields.
        PhysicsManager::RegisterRenamedFields();
        // The scene comes before the manager. The first test expects the kit's default material to
        // have gone from the scene's values to the manager's without waking the manager itself.
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1);
        manager = Make<PhysicsManager>();
        manager->Reset();
        SetManagerInContext(kManagerPhysicsManager, manager);
    }

    void TearDown() override
    {
        ClearManagerContext();
        // The materials give back their kit objects before the scene and the base fixture are torn
        // down.
        for (Object* object : m_Produced)
            if (auto* material = dynamic_cast<PhysicMaterial*>(object))
                material->ReleaseKitMaterial();
        ReleasePhysicsScene();
        PhysicsModuleTest::TearDown();
    }

    // Writes the record to memory together with a type tree that describes its layout, then reads
    // it back through that tree into a new manager. Fields are matched by name, so a missing or
    // renamed one behaves as it would in an old file. The result is neither awoken nor put in the
    // context.
    PhysicsManager* ReadStored(StoredPhysicsManager& stored)
    {
        TypeTree tree;
        BuildObjectTypeTree(stored, tree, 0);
        // The tree was built from StoredPhysicsManager, so its root is given the manager's type
        // name before the reader uses it.
        TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "PhysicsManager");
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(stored, data, 0));
        PhysicsManager* loaded = Make<PhysicsManager>();
        // Gives the fields their defaults before reading. The tests rely on this for fields absent
        // from the record, such as the sleep threshold.
        loaded->Reset();
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *loaded);
        // A non-stopping check, since the ASSERT macros can be used only in functions that return
        // void.
        EXPECT_FALSE(reader.IsFailed());
        return loaded;
    }

    PhysicsKit::KitMaterial* KitDefault() const
    {
        PhysicsKit::KitMaterial* first = nullptr;
        GetPhysicsSDK()->getMaterials(&first, 1, 0);
        return first;
    }

    PhysicsManager* manager = nullptr;
};

TEST_F(PhysicsManagerTest, DefaultsAndTheKitDefaultMaterialWithoutOne)
{
    EXPECT_EQ(GetPhysicsManager(), manager);
    EXPECT_FLOAT_EQ(manager->m_Gravity.y, -9.81f);
    EXPECT_FLOAT_EQ(manager->GetSleepThreshold(), 0.005f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_FLOAT_EQ(manager->m_BounceThreshold, 2.0f);
    EXPECT_EQ(manager->m_DefaultSolverIterations, 6);
    EXPECT_EQ(manager->m_DefaultSolverVelocityIterations, 1);
    EXPECT_EQ(manager->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(manager->m_ContactsGeneration, 1);
    EXPECT_EQ(manager->m_WorldSubdivisions, 8);
    EXPECT_FLOAT_EQ(manager->m_WorldBounds.m_Extent.x, 250.0f);
    EXPECT_TRUE(manager->interpolationEnabled);
    EXPECT_TRUE(manager->m_AutoSimulation);
    // The default scene made the first kit material 1.0 / 1.0 / 0.01; no default material gives 0.6 / 0.6 /
    // 0.
    ASSERT_NE(KitDefault(), nullptr);
    EXPECT_FLOAT_EQ(KitDefault()->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(KitDefault()->getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(KitDefault()->getRestitution(), 0.0f);
}

TEST_F(PhysicsManagerTest, StoredVersionsRenamesAndClamps)
{
    // Each row gives the form of the stored record and the values expected after loading.
    // iterations is what gets written and expectedIterations what the clamp leaves.
    struct Row
    {
        const char* name;
        int16_t version;
        bool oldBounce;
        bool oldIterations;
        const char* velocityName;
        int32_t iterations;
        int32_t expectedIterations;
        bool pcm;
        int32_t storedGeneration;
        bool withGeneration;
        int32_t expectedGeneration;
    };
    // Iterations 0 and 1000 must come back as 1 and 255, the ends of the allowed range. The
    // version 5 row writes no contact field at all and so expects the default of 1, while the rows
    // that store 0 must get 0.
    const Row rows[] = {
        {"current", 7, false, false, "m_DefaultSolverVelocityIterations", 9, 9, false, 0, true, 0},
        {"version 1", 1, false, false, "m_DefaultSolverVelocityIterations", 9, 9, false, 0, true, 0},
        {"version 3 with PCM", 3, false, false, "m_DefaultSolverVelocityIterations", 9, 9, true, 0, false, 1},
        {"version 3 without PCM", 3, false, false, "m_DefaultSolverVelocityIterations", 9, 9, false, 0, false,
         0},
        {"no contacts generation", 5, false, false, "m_DefaultSolverVelocityIterations", 9, 9, false, 0,
         false, 1},
        {"old names", 7, true, true, "m_SolverVelocityIterationCount", 0, 1, false, 0, true, 0},
        {"other old velocity name", 7, true, true, "m_SolverVelocityIterations", 1000, 255, false, 0, true,
         0},
    };
    for (const Row& row : rows)
    {
        // A new record for each row, so nothing carries over. Fields the row does not mention keep
        // the values from the class.
        StoredPhysicsManager* stored = Make<StoredPhysicsManager>();
        stored->version = row.version;
        stored->oldBounceName = row.oldBounce;
        stored->oldIterationNames = row.oldIterations;
        stored->velocityName = row.velocityName;
        stored->iterations = row.iterations;
        stored->pcm = row.pcm;
        stored->contactsGeneration = row.storedGeneration;
        stored->withContactsGeneration = row.withGeneration;
        PhysicsManager* loaded = ReadStored(*stored);
        EXPECT_FLOAT_EQ(loaded->m_Gravity.y, -3.0f) << row.name;
        EXPECT_FLOAT_EQ(loaded->m_BounceThreshold, 3.0f) << row.name;
        EXPECT_FLOAT_EQ(loaded->GetDefaultContactOffset(), 0.02f) << row.name;
        EXPECT_EQ(loaded->m_DefaultSolverIterations, row.expectedIterations) << row.name;
        // The rows store this count under three different names, and all of them must end up in
        // the same field with the value 4.
        EXPECT_EQ(loaded->m_DefaultSolverVelocityIterations, 4) << row.name;
        EXPECT_FALSE(loaded->m_QueriesHitTriggers) << row.name;
        EXPECT_EQ(loaded->m_ContactsGeneration, row.expectedGeneration) << row.name;
        EXPECT_FLOAT_EQ(loaded->GetSleepThreshold(), 0.005f)
            << row.name << ": a missing field keeps its value";
    }
}

TEST_F(PhysicsManagerTest, StoredContactOffsetZeroAndShortLayerMatrix)
{
    StoredPhysicsManager* stored = Make<StoredPhysicsManager>();
    stored->contactOffset = 0.0f;
    // Row 0 has just bit 0 cleared, so layer 0 ignores itself. Row 1 has just bit 0 set, so layer
    // 1 collides with layer 0 and ignores itself. The other 30 rows are left out.
    stored->matrix = {0xFFFFFFFEu, 0x1u};
    LogCapture capture;
    PhysicsManager* loaded = ReadStored(*stored);
    EXPECT_EQ(capture.Count("The default contact offset must be greater than zero"), 1u);
    EXPECT_FLOAT_EQ(loaded->GetDefaultContactOffset(), 0.01f);
    ASSERT_EQ(loaded->m_LayerCollisionMatrix.size(), 32u) << "missing rows are padded";
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(0, 0));
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(1, 1));
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(1, 0));
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(31, 0)) << "a padded row collides with everything";

    // 40 rows test the opposite case, a matrix that is too long. The NaN offset below must be
    // refused just as zero was.
    stored->matrix.assign(40, 0u);
    stored->contactOffset = NAN;
    // Emptied so that the message count below covers the second load alone.
    capture.Clear();
    PhysicsManager* longer = ReadStored(*stored);
    EXPECT_EQ(longer->m_LayerCollisionMatrix.size(), 32u) << "rows past 32 are dropped";
    EXPECT_EQ(capture.Count("The default contact offset must be greater than zero"), 1u);
    EXPECT_FLOAT_EQ(longer->GetDefaultContactOffset(), 0.01f);
}

TEST_F(PhysicsManagerTest, LayerQueriesReadRowAAndRefuseOutsideLayers)
{
    // Clears bit 0 of row 31 and leaves row 0 as it was. The matrix is now asymmetric, which makes
    // it visible which of the two arguments picks the row.
    manager->m_LayerCollisionMatrix[31] = 0xFFFFFFFEu;
    LogCapture capture;
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(31, 0)) << "bit 0 of row 31";
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(0, 31)) << "only row a is read";
    EXPECT_TRUE(capture.entries().empty());
    // A layer outside 0 to 31 gives false, meaning "not ignored", plus one message. Both positions
    // are tried, with 32 just past the end and -1 just before the start.
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(0, -1));
    EXPECT_EQ(capture.Count("layer numbers must be between 0 and 31"), 2u);
    manager->SetDefaultContactOffset(0.05f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.05f);
    // Neither value may replace the 0.05 set before. Infinity is greater than zero, so a plain
    // sign check would not be enough.
    manager->SetDefaultContactOffset(-1.0f);
    manager->SetDefaultContactOffset(INFINITY);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.05f);
    EXPECT_EQ(capture.Count("The default contact offset must be greater than zero"), 2u);
}

TEST_F(PhysicsManagerTest, AwakeAppliesGravityBounceAndTheDefaultMaterial)
{
    PhysicMaterial* ice = Make<PhysicMaterial>();
    ice->Reset();
    ice->SetName("Ice");
    ice->SetDynamicFriction(0.05f);
    ice->SetStaticFriction(0.1f);
    ice->SetBounciness(0.3f);
    // The material is awoken before the manager uses it, so that its own values are in place when
    // the manager applies them to the kit's default material.
    ice->AwakeFromLoad(kAwakeFromCode);
    manager->m_Gravity = Vector3f(0, -2, 0);
    manager->m_BounceThreshold = 4.0f;
    manager->m_DefaultMaterial = ice;
    // This call carries the fields over: gravity and bounce threshold go to the scene, and the
    // friction and bounciness of the default material go to the kit's first material.
    manager->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FLOAT_EQ(GetPhysicsScene()->getGravity().y, -2.0f);
    EXPECT_FLOAT_EQ(GetPhysicsScene()->getBounceThresholdVelocity(), 4.0f);
    EXPECT_EQ(manager->GetDefaultMaterialCache(), ice);
    EXPECT_FLOAT_EQ(KitDefault()->getDynamicFriction(), 0.05f);
    EXPECT_FLOAT_EQ(KitDefault()->getRestitution(), 0.3f);
    // Non-finite gravity is refused by the kit, which keeps the old value.
    LogCapture capture;
    // The capture starts after the successful awake, so the single kit message counted below
    // belongs to this value.
    manager->m_Gravity = Vector3f(0, NAN, 0);
    manager->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FLOAT_EQ(GetPhysicsScene()->getGravity().y, -2.0f);
    EXPECT_EQ(capture.Count("[Physics.PhysX]"), 1u);
}

TEST_F(PhysicsManagerTest, DefaultSceneAndRegionScene)
{
    EXPECT_EQ(GetPhysicsScene()->getFlags(),
              uint32_t(PhysicsKit::kSceneEnableCcd | PhysicsKit::kSceneEnablePcm));
    EXPECT_EQ(GetPhysicsScene()->getNbBroadPhaseRegions(), 0u);
    // The old scene is released before another is made, since GetPhysicsScene() gives access to
    // one scene at a time.
    ReleasePhysicsScene();
    // The arguments show in the checks below: adaptive force on, PCM off, broad phase type 1,
    // pairs mode 3 for both kinematic flags, and 8 subdivisions for 8 * 8 = 64 regions.
    CreatePhysicsScene(true, false, 1, 3, manager->m_WorldBounds, 8);
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getNbBroadPhaseRegions(), 64u);
    EXPECT_EQ(scene->getFlags(),
              uint32_t(PhysicsKit::kSceneEnableCcd | PhysicsKit::kSceneAdaptiveForce |
                       PhysicsKit::kSceneKinematicKinematicPairs | PhysicsKit::kSceneKinematicStaticPairs));
    // Making a scene sets the kit's first material back to 1.0 / 1.0 / 0.01, over the 0.6 / 0.6 /
    // 0 the manager had applied. Whoever re-creates the scene has to have the manager apply its
    // material again.
    EXPECT_FLOAT_EQ(KitDefault()->getRestitution(), 0.01f);
    EXPECT_FLOAT_EQ(KitDefault()->getStaticFriction(), 1.0f);
}

TEST_F(PhysicsManagerTest, DeferredMessagesAreLoggedOncePerTextAtTheNextStepEvenInAnEmptyWorld)
{
    DeferredColliderMessage error;
    error.text = "A deferred collider error for the manager test.";
    error.warning = false;
    // The warning flag is not set here, and the log entry further down shows that a record counts
    // as a warning by default.
    DeferredColliderMessage warning;
    warning.text = "A deferred collider warning for the manager test.";
    manager->QueueDeferredMessage(error);
    manager->QueueDeferredMessage(warning);
    // The error is already first in the list. Queueing it again moves it behind the warning, so
    // the count stays 2 and the warning is logged first.
    manager->QueueDeferredMessage(error);
    EXPECT_EQ(manager->GetDeferredMessageCount(), 2u) << "queueing again moves the record";

    LogCapture capture;
    // The world has no bodies, so the messages have to be logged before Simulate decides that
    // there is nothing to step.
    manager->Simulate(0.02f);
    EXPECT_EQ(manager->GetDeferredMessageCount(), 0u);
    EXPECT_FALSE(error.IsLinked());
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    // The logged text ends with a space that the queued text does not have, so the comparison
    // includes it.
    EXPECT_EQ(entries[0].message, "A deferred collider warning for the manager test. ");
    EXPECT_NE(entries[0].mode & 0x200u, 0u);
    EXPECT_EQ(entries[1].message, "A deferred collider error for the manager test. ");
    EXPECT_NE(entries[1].mode & 0x100u, 0u);

    // The same text is not logged twice; a refused step logs nothing of the list.
    manager->QueueDeferredMessage(error);
    manager->Simulate(0.02f);
    EXPECT_EQ(capture.entries().size(), 2u);
    manager->QueueDeferredMessage(warning);
    // A step of 0 is refused before the list is touched, so the record stays queued.
    manager->Simulate(0.0f);
    EXPECT_TRUE(warning.IsLinked());
    // The record is a local and is still in the manager's list after the refused step, so the test
    // takes it out itself.
    warning.Unlink();
}
