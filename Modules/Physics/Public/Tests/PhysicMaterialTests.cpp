// Physic materials: setters with their errors and clamps, the combine map, instances, the stored
// form with its older name and the default material's reapplication.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitPhysics.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// The older stored form with "bouncyness".
class OldPhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(OldPhysicMaterial, NamedObject)
    DECLARE_OBJECT_TRANSFER(OldPhysicMaterial)
public:
    OldPhysicMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// The class registers under its own type name, so data written from it names OldPhysicMaterial as
// the root type until a test renames that root.
IMPLEMENT_OBJECT_CLASS(OldPhysicMaterial, 90134, "", kObjectClassNone)

template <class TransferFunction>
void OldPhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The values live in locals, so this class can only supply data for writing: anything read
    // into them would be lost on return. The two frictions and the bounciness differ from the 0.6,
    // 0.6 and 0 that a reset gives without a default material, so a field that failed to load
    // would show in the checks.
    float dynamicFriction = 0.2f;
    float staticFriction = 0.3f;
    float bouncyness = 0.7f;
    int32_t frictionCombine = 3;
    int32_t bounceCombine = 1;
    transfer.Transfer(dynamicFriction, "dynamicFriction");
    transfer.Transfer(staticFriction, "staticFriction");
    // This key has to match the old name registered in SetUp letter for letter, or the value never
    // reaches the field now called "bounciness".
    transfer.Transfer(bouncyness, "bouncyness");
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
}

IMPLEMENT_OBJECT_TRANSFER(OldPhysicMaterial)
} // namespace

// Fixture that gives each test a physics scene and a PhysicsManager registered in the manager
// context, with no default material chosen by the test yet. Tests that want one set the manager's
// field and then call ApplyDefaultMaterial.
class PhysicMaterialTest : public PhysicsModuleTest
{
protected:
    // The ASSERT macros return from this method at the first failure, so the registrations after a
    // failed one do not run.
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PhysicsManager::RegisterPhysicsManagerClass("Physics"));
        ASSERT_TRUE(PhysicMaterial::RegisterPhysicMaterialClass("Physics"));
        ASSERT_TRUE(OldPhysicMaterial::RegisterClass("Core"));
    }

    void SetUp() override
    {
        PhysicsModuleTest::SetUp();
        // Maps the old key to the current one for this type name only. The lookup goes by
        // "PhysicMaterial", which is why the old data must carry that name at its root.
        RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1);
        manager = Make<PhysicsManager>();
        manager->Reset();
        // The manager is put in the context only after its reset, so code that looks it up there
        // never meets it before its fields are set.
        SetManagerInContext(kManagerPhysicsManager, manager);
    }

    void TearDown() override
    {
        ClearManagerContext();
        // Kit materials are given back before the scene is released. The list also holds objects
        // of other types, which the cast turns into null and skips. Materials that come from
        // Create or GetInstance have to be pushed onto this list by the test, or this loop would
        // not reach them.
        for (Object* object : m_Produced)
            if (auto* material = dynamic_cast<PhysicMaterial*>(object))
                material->ReleaseKitMaterial();
        ReleasePhysicsScene();
        PhysicsModuleTest::TearDown();
    }

    // Builds a material ready for use. The name is set after Reset because a reset writes a name
    // of its own, and the awake comes last because that is the step that creates the kit material.
    PhysicMaterial* Material(const char* name)
    {
        PhysicMaterial* material = Make<PhysicMaterial>();
        material->Reset();
        material->SetName(name);
        material->AwakeFromLoad(kAwakeFromCode);
        return material;
    }

    // Asks the SDK for one material starting at index 0, the one that ApplyDefaultMaterial writes
    // its values to. If the SDK filled in nothing, the result stays null.
    PhysicsKit::KitMaterial* KitDefault() const
    {
        PhysicsKit::KitMaterial* first = nullptr;
        GetPhysicsSDK()->getMaterials(&first, 1, 0);
        return first;
    }

    // A fresh manager for each test, since gtest constructs a new fixture object every time and
    // SetUp fills this in.
    PhysicsManager* manager = nullptr;
};

// Out-of-range values are logged and clamped rather than refused: a bounciness of 1.5 is reported
// with the value as passed, and 1.0 is stored. Values in range are stored unchanged and log
// nothing.
TEST_F(PhysicMaterialTest, SettersLogAndClamp)
{
    PhysicMaterial* rubber = Material("Rubber");
    struct Row
    {
        // Pointers to members let one loop drive three different setter and getter pairs.
        void (PhysicMaterial::*set)(float);
        float (PhysicMaterial::*get)() const;
        float value;
        float stored;
        // Null means that the call must not log anything at all.
        const char* message;
    };
    // The rows run in order on the same material, so the last bounciness row leaves 0.25 and the
    // last friction row leaves 0.4. The kit checks after the loop rely on those two rows coming
    // last for their property.
    const Row rows[] = {
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, -1.0f, 0.0f,
         "Physics material Rubber cannot have dynamicFriction = -1.000000"},
        {&PhysicMaterial::SetStaticFriction, &PhysicMaterial::GetStaticFriction, INFINITY,
         kMaxPhysicMaterialFriction, "Physics material Rubber cannot have staticFriction = inf"},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 1.5f, 1.0f,
         "Physics material Rubber cannot have bounciness = 1.500000"},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 0.25f, 0.25f, nullptr},
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, 0.4f, 0.4f, nullptr},
    };
    for (const Row& row : rows)
    {
        // A capture per row keeps the messages of earlier rows out of the count.
        LogCapture capture;
        (rubber->*row.set)(row.value);
        EXPECT_FLOAT_EQ((rubber->*row.get)(), row.stored);
        if (row.message != nullptr)
        {
            EXPECT_EQ(capture.Count(row.message), 1u) << row.message;
        }
        else
        {
            EXPECT_TRUE(capture.entries().empty());
        }
    }
    // The setters must also have passed the values on to the existing kit material, not just
    // stored them in the engine object.
    EXPECT_FLOAT_EQ(rubber->GetKitMaterial()->getRestitution(), 0.25f);
    EXPECT_FLOAT_EQ(rubber->GetKitMaterial()->getDynamicFriction(), 0.4f);
}

// Scripting and stored numbering swap 1 and 2 and agree on 0 and 3. Setting 1 stores 2 and reads
// back as 1, while values outside 0 to 3, such as 7 and -1, are stored as 0.
TEST_F(PhysicMaterialTest, CombineModesMapBothWays)
{
    PhysicMaterial* material = Material("Mode");
    struct Row
    {
        int32_t scripting;
        int32_t stored;
        int32_t readBack;
    };
    for (const Row row :
         {Row{0, 0, 0}, Row{1, 2, 1}, Row{2, 1, 2}, Row{3, 3, 3}, Row{7, 0, 0}, Row{-1, 0, 0}})
    {
        material->SetFrictionCombine(row.scripting);
        material->SetBounceCombine(row.scripting);
        EXPECT_EQ(material->GetStoredFrictionCombine(), row.stored) << row.scripting;
        EXPECT_EQ(material->GetFrictionCombine(), row.readBack) << row.scripting;
        EXPECT_EQ(material->GetStoredBounceCombine(), row.stored) << row.scripting;
        // The kit enum uses the same numbers as the stored form, so the stored value is compared
        // directly without a second mapping.
        EXPECT_EQ(uint32_t(material->GetKitMaterial()->getFrictionCombineMode()), uint32_t(row.stored));
    }
}

TEST_F(PhysicMaterialTest, AScriptsMaterialIsResetAwokenAndNamed)
{
    PhysicMaterial* made = PhysicMaterial::Create("Dynamic Material");
    ASSERT_NE(made, nullptr);
    // Create does not go through the fixture, so the object is listed by hand for TearDown to
    // release its kit material.
    m_Produced.push_back(made);
    EXPECT_STREQ(made->GetName(), "Dynamic Material") << "the name comes after the reset's";
    EXPECT_FLOAT_EQ(made->GetDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(made->GetStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(made->GetBounciness(), 0.0f);
    ASSERT_NE(made->GetKitMaterial(), nullptr) << "awoken: its kit material exists";
    EXPECT_FLOAT_EQ(made->GetKitMaterial()->getDynamicFriction(), 0.6f);
    EXPECT_NE(made->GetInstanceID(), 0);
    // With a default material the reset takes its values, and the given name still wins.
    PhysicMaterial* ice = Material("Ice");
    // 0.02 differs from the built-in 0.6, so finding it in the next created material proves that
    // the value came from Ice.
    ice->SetDynamicFriction(0.02f);
    manager->m_DefaultMaterial = ice;
    manager->ApplyDefaultMaterial();
    PhysicMaterial* slippery = PhysicMaterial::Create(nullptr);
    ASSERT_NE(slippery, nullptr);
    m_Produced.push_back(slippery);
    EXPECT_FLOAT_EQ(slippery->GetDynamicFriction(), 0.02f);
    EXPECT_STREQ(slippery->GetName(), "");
    manager->m_DefaultMaterial = nullptr;
    manager->ApplyDefaultMaterial();
}

// GetInstance returns a private copy for an owner. A material that does not yet belong to the
// owner is copied, and one that already does is returned as it is.
TEST_F(PhysicMaterialTest, InstancesBelongToTheirOwner)
{
    PhysicMaterial* ice = Material("Ice");
    ice->SetDynamicFriction(0.02f);
    GameObject* owner = Make<GameObject>();
    PhysicMaterial* instance = PhysicMaterial::GetInstance(ice, *owner);
    // Only the first result is listed. The later call with the instance itself returns the same
    // pointer, and listing that again would make TearDown visit the object twice.
    m_Produced.push_back(instance);
    ASSERT_NE(instance, ice);
    EXPECT_STREQ(instance->GetName(), "Ice (Instance)");
    EXPECT_EQ(instance->GetOwnerInstanceID(), owner->GetInstanceID());
    EXPECT_FLOAT_EQ(instance->GetDynamicFriction(), 0.02f);
    // The copy has a kit material already, without the test calling AwakeFromLoad.
    EXPECT_NE(instance->GetKitMaterial(), nullptr);
    EXPECT_EQ(PhysicMaterial::GetInstance(instance, *owner), instance)
        << "asking again gives the same object";
    PhysicMaterial* fresh = PhysicMaterial::GetInstance(nullptr, *owner);
    m_Produced.push_back(fresh);
    EXPECT_FLOAT_EQ(fresh->GetDynamicFriction(), 0.6f) << "no default material: the built-in values";
}

// The SDK's first material holds a copy of the default material's values, so it can lag behind. A
// friction change waits in the engine object until something triggers a new copy, and a bounciness
// change is such a trigger.
TEST_F(PhysicMaterialTest, DefaultMaterialIsReappliedForBouncinessNotForFriction)
{
    PhysicMaterial* ice = Material("Ice");
    manager->m_DefaultMaterial = ice;
    manager->ApplyDefaultMaterial();
    // Ice now has 0.9 while the kit's first material still has the 0.6 copied by
    // ApplyDefaultMaterial above.
    ice->SetStaticFriction(0.9f);
    EXPECT_FLOAT_EQ(KitDefault()->getStaticFriction(), 0.6f) << "friction setters leave the first material";
    ice->SetBounciness(0.4f);
    EXPECT_FLOAT_EQ(KitDefault()->getRestitution(), 0.4f);
    EXPECT_FLOAT_EQ(KitDefault()->getStaticFriction(), 0.9f) << "the reapplication copies every value";
    // A new material now starts from the default material.
    PhysicMaterial* copy = Make<PhysicMaterial>();
    // Reset alone takes over the values and the name, so no awake is needed for these checks.
    copy->Reset();
    EXPECT_STREQ(copy->GetName(), "Ice (Instance)");
    EXPECT_FLOAT_EQ(copy->GetBounciness(), 0.4f);
}

// Writes an object in the older layout, passes its type tree off as that of a PhysicMaterial and
// reads it into a current one, so the renamed field is resolved on the path that handles differing
// layouts.
TEST_F(PhysicMaterialTest, OlderDataFillsBounciness)
{
    OldPhysicMaterial* old = Make<OldPhysicMaterial>();
    TypeTree tree;
    BuildObjectTypeTree(*old, tree, 0);
    // Without this the root would carry the old class's own name, and the rename registered for
    // "PhysicMaterial" would not apply.
    TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "PhysicMaterial");
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*old, data, 0));
    PhysicMaterial* loaded = Make<PhysicMaterial>();
    // With no default material the reset leaves bounciness at 0, so the 0.7 checked below can only
    // come from the data.
    loaded->Reset();
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, *loaded);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_FLOAT_EQ(loaded->GetBounciness(), 0.7f);
    EXPECT_FLOAT_EQ(loaded->GetStaticFriction(), 0.3f);
    EXPECT_EQ(loaded->GetStoredFrictionCombine(), 3);
    EXPECT_EQ(loaded->GetBounceCombine(), 2) << "stored minimum reads as the scripting value 2";
}

TEST_F(PhysicMaterialTest, FullMaterialTableGivesTheCountErrorAndLaterChangesDoNothing)
{
    PhysicsKit::KitPhysics& physics = *GetPhysicsSDK();
    // Holds the extra materials so that the test can release them itself; TearDown knows nothing
    // of them.
    std::vector<PhysicsKit::KitMaterial*> filler;
    // The count includes materials that exist already, so the loop stops exactly at the limit
    // whatever was created before.
    while (physics.getNbMaterials() < PhysicsKit::kKitMaxMaterials)
        filler.push_back(physics.createMaterial(0.5f, 0.5f, 0.0f));
    // Built by hand instead of with Material(), because the awake has to happen inside the log
    // capture and not before it.
    PhysicMaterial* late = Make<PhysicMaterial>();
    late->Reset();
    late->SetName("Late");
    {
        LogCapture capture;
        late->AwakeFromLoad(kAwakeFromCode);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        size_t countErrors = 0;
        for (const CapturedLogEntry& entry : entries)
        {
            // Matches by substring and skips other entries, so extra messages logged during the
            // awake do not fail the test.
            if (entry.message.find(
                    "Could not create Material. Maybe you have too many materials in your scene. "
                    "Only 65535 are allowed.") == std::string::npos)
                continue;
            ++countErrors;
            EXPECT_EQ(entry.instanceId, late->GetInstanceID());
            EXPECT_EQ(entry.type, kLogTypeError);
        }
        EXPECT_EQ(countErrors, 1u);
    }
    EXPECT_EQ(late->GetKitMaterial(), nullptr);
    // The material keeps its values; applying them has nowhere to go.
    late->SetBounciness(0.3f);
    EXPECT_FLOAT_EQ(late->GetBounciness(), 0.3f);
    EXPECT_EQ(late->GetKitMaterial(), nullptr);
    // The filler must go before the next awake, which needs a free place in the table.
    for (auto it = filler.rbegin(); it != filler.rend(); ++it)
        (*it)->release();
    // With room again, the next awake makes the kit material.
    late->AwakeFromLoad(kAwakeFromCode);
    ASSERT_NE(late->GetKitMaterial(), nullptr);
    // The 0.3 was set while there was no kit material, so it has to be taken from the engine
    // object when the kit material is made.
    EXPECT_FLOAT_EQ(late->GetKitMaterial()->getRestitution(), 0.3f);
}
