// The 2D physics settings and materials: defaults, the clamps of awake, the solver settings they push,
// gravity waking bodies, the layer matrix (its error and the stored matrix of any length), the older
// field names, and the materials' clamps and their four-step resolution for a collider.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"

namespace
{
// An older settings form: the query switch under its old name and a short layer matrix.
class OldPhysics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(OldPhysics2DSettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(OldPhysics2DSettings)
public:
    OldPhysics2DSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // Starts empty; the loading test fills it with as many rows as its case asks for, fewer or
    // more than the 32 that the settings keep.
    dynamic_array<uint32_t> matrix;
    bool raycastsHitTriggers = false;
    // Differs from the 0.01 that a reset gives the contact offset, so a loaded 0.05 can be told
    // from an untouched default.
    float minPenetration = 0.05f;
};

IMPLEMENT_OBJECT_CLASS(OldPhysics2DSettings, 90019, "", kObjectClassNone)

template <class TransferFunction>
void OldPhysics2DSettings::Transfer(TransferFunction& transfer)
{
    // The base class writes its fields first and the older names follow. These strings end up in
    // the type tree that RoundTrip builds, so they are what the loading side has to recognise as
    // earlier names of its own fields.
    Super::Transfer(transfer);
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
    // Pads after the one-byte bool, so that the matrix behind it starts on an aligned position.
    // Writer and type tree both come from this function and therefore agree on the padding.
    transfer.Align();
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(OldPhysics2DSettings)

// The type name of the first node called `name` in a depth-first walk below `it` ("" when none).
std::string FieldTypeName(TypeTreeIterator it, const char* name)
{
    // A child's own name is tested before its subtree, and the subtree before the next sibling, so
    // the first match in that order wins. The node passed in is not compared itself.
    for (TypeTreeIterator child = TypeTreeIteratorFirstChild(it); !child.IsNull();
         child = TypeTreeIteratorNext(child))
    {
        if (std::string(TypeTreeIteratorName(child)) == name)
            return TypeTreeIteratorTypeName(child);
        // An empty result means that nothing in this subtree matched, and the loop goes on with
        // the next sibling.
        const std::string below = FieldTypeName(child, name);
        if (!below.empty())
            return below;
    }
    return "";
}

class Physics2DSettingsTest : public Physics2DTest
{
protected:
    // The base SetUp calls this after the engine's classes and before the runtime types are
    // initialised, so Make can produce the older form like any other class.
    void RegisterTestClasses() override { ASSERT_TRUE(OldPhysics2DSettings::RegisterClass("Core")); }
};

TEST_F(Physics2DSettingsTest, DefaultsReachTheSolverSettingsInRadiansWithSquares)
{
    // A reference to the one global settings object, not a copy: the checks after the reset read
    // the newly pushed values through the same name.
    const Solver2D::b2SolverSettings& s = Solver2D::GetSolverSettings();
    // The values set here differ from the reset values checked further down, for example a
    // rotation speed of 90 against 360 and an offset of 0.02 against 0.01. A push that did not
    // happen would therefore show in either half of the test.
    settings->m_MaxAngularCorrection = 10.0f;
    settings->m_MaxTranslationSpeed = 30.0f;
    settings->m_MaxRotationSpeed = 90.0f;
    settings->m_AngularSleepTolerance = 4.0f;
    settings->m_DefaultContactOffset = 0.02f;
    settings->m_JobOptions.useMultithreading = true;
    settings->m_JobOptions.m_IslandSolverBodiesPerJob = 77;
    // Assigning the fields only stores them; this call is what carries them over to the solver.
    settings->AwakeFromLoad(kAwakeFromCode);
    // Angles are stored in degrees and pushed in radians, with 0.017453292 as pi / 180: 10 degrees
    // become about 0.1745.
    EXPECT_FLOAT_EQ(s.maxAngularCorrection, 10.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(s.maxTranslationSpeed, 30.0f);
    // The solver holds the square next to the speed, so both must be pushed together: 30 gives
    // 900.
    EXPECT_FLOAT_EQ(s.maxTranslationSpeedSquared, 900.0f);
    EXPECT_FLOAT_EQ(s.maxRotationSpeed, 90.0f * 0.017453292f);
    // The square is taken after the conversion: 90 degrees are about 1.5708 radians, which gives
    // about 2.467 and not 8100 times the factor.
    EXPECT_FLOAT_EQ(s.maxRotationSpeedSquared, (90.0f * 0.017453292f) * (90.0f * 0.017453292f));
    EXPECT_FLOAT_EQ(s.angularSleepTolerance, 4.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(s.contactOffset, 0.02f);
    EXPECT_TRUE(s.jobOptions.useMultithreading);
    EXPECT_EQ(s.jobOptions.islandSolverBodiesPerJob, 77);

    // A reset brings the stored defaults back and pushes them at once.
    settings->Reset();
    EXPECT_FLOAT_EQ(settings->m_Gravity.y, -9.81f);
    EXPECT_EQ(settings->m_VelocityIterations, 8);
    EXPECT_EQ(settings->m_PositionIterations, 3);
    EXPECT_EQ(settings->m_JobOptions.m_NewContactsPerJob, 30);
    // One 32-bit row for each of the 32 layers.
    EXPECT_EQ(settings->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_FLOAT_EQ(s.maxRotationSpeed, 360.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(s.contactOffset, 0.01f);
    EXPECT_FALSE(s.jobOptions.useMultithreading);
    EXPECT_EQ(s.jobOptions.newContactsPerJob, 30);
}

TEST_F(Physics2DSettingsTest, AwakeClampsEveryStoredValue)
{
    // One row sets a single field out of range and reads the same field back. The getter returns a
    // double so that integer and float fields fit in one table.
    struct Case
    {
        const char* what;
        std::function<void(Physics2DSettings&)> set;
        std::function<double(const Physics2DSettings&)> get;
        // Compared as a double, so a float bound is written with its suffix in the table: 0.0001f
        // widened to double is not the same number as 0.0001, and the comparison allows only a few
        // units in the last place.
        double expected;
    };
    // Both ends are covered: the contact offset is held between 0.0001 and 1, and the job options
    // between 1 and 1000000. The NaN row matters because comparisons with NaN are false, so a
    // clamp has to be written to catch it; here it ends at the lower bound.
    const Case cases[] = {
        {"contact offset 5", [](Physics2DSettings& p) { p.m_DefaultContactOffset = 5.0f; },
         [](const Physics2DSettings& p) { return p.m_DefaultContactOffset; }, 1.0},
        {"contact offset 0", [](Physics2DSettings& p) { p.m_DefaultContactOffset = 0.0f; },
         [](const Physics2DSettings& p) { return p.m_DefaultContactOffset; }, 0.0001f},
        {"velocity iterations 0", [](Physics2DSettings& p) { p.m_VelocityIterations = 0; },
         [](const Physics2DSettings& p) { return p.m_VelocityIterations; }, 1},
        {"position iterations -4", [](Physics2DSettings& p) { p.m_PositionIterations = -4; },
         [](const Physics2DSettings& p) { return p.m_PositionIterations; }, 1},
        {"time to sleep 0", [](Physics2DSettings& p) { p.m_TimeToSleep = 0.0f; },
         [](const Physics2DSettings& p) { return p.m_TimeToSleep; }, 0.0001f},
        {"translation speed 1e9", [](Physics2DSettings& p) { p.m_MaxTranslationSpeed = 1e9f; },
         [](const Physics2DSettings& p) { return p.m_MaxTranslationSpeed; }, 1000000.0},
        {"threshold NaN", [](Physics2DSettings& p) { p.m_VelocityThreshold = std::nanf(""); },
         [](const Physics2DSettings& p) { return p.m_VelocityThreshold; }, 0.0001f},
        {"job option 0", [](Physics2DSettings& p) { p.m_JobOptions.m_ClearFlagsPerJob = 0; },
         [](const Physics2DSettings& p) { return p.m_JobOptions.m_ClearFlagsPerJob; }, 1},
        {"job option 2000000",
         [](Physics2DSettings& p) { p.m_JobOptions.m_IslandSolverJointCostScale = 2000000; },
         [](const Physics2DSettings& p) { return p.m_JobOptions.m_IslandSolverJointCostScale; }, 1000000},
        {"job option -5", [](Physics2DSettings& p) { p.m_JobOptions.m_InterpolationPosesPerJob = -5; },
         [](const Physics2DSettings& p) { return p.m_JobOptions.m_InterpolationPosesPerJob; }, 1},
    };
    for (const Case& c : cases)
    {
        // Starts each row from the defaults, so a value left by the row before cannot influence
        // the one under test.
        settings->Reset();
        c.set(*settings);
        settings->AwakeFromLoad(kAwakeFromCode);
        EXPECT_DOUBLE_EQ(c.get(*settings), c.expected) << c.what;
    }
    settings->Reset();
    // The table looks at the stored fields alone. This case follows one value further: 5 has to be
    // clamped before it is pushed, or the solver would receive an offset that the settings
    // themselves do not keep.
    settings->m_DefaultContactOffset = 5.0f;
    settings->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FLOAT_EQ(Solver2D::GetSolverSettings().contactOffset, 1.0f) << "the solver gets the clamped value";
}

TEST_F(Physics2DSettingsTest, LayerCollisionAnswersAndRefusesLayersOutOfRange)
{
    // Clears bit 7 of row 3 and leaves bit 3 of row 7 set. The lookup takes the first layer as the
    // row and the second as the bit, so (3, 7) is ignored while (7, 3) still collides.
    settings->m_LayerCollisionMatrix[3] &= ~(1u << 7);
    struct Case
    {
        int32_t a, b;
        bool ignored;
        bool error;
    };
    // The layers out of range cover either argument and both ends: 32 as the second, -1 and 32 as
    // the first. They answer false, meaning the layers collide, and log the error; (31, 31) is the
    // highest pair that is still accepted.
    const Case cases[] = {{3, 7, true, false},   {7, 3, false, false}, {3, 6, false, false},
                          {3, 32, false, true},  {-1, 0, false, true}, {32, 31, false, true},
                          {31, 31, false, false}};
    for (const Case& c : cases)
    {
        // A fresh capture for each pair keeps the count to this one call, so an error of an
        // earlier row is not counted again.
        LogCapture log;
        EXPECT_EQ(settings->GetIgnoreLayerCollision(c.a, c.b), c.ignored) << c.a << "," << c.b;
        EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"),
                  c.error ? 1u : 0u)
            << c.a << "," << c.b;
    }
}

TEST_F(Physics2DSettingsTest, OlderNamesAndAStoredMatrixOfAnyLengthLoad)
{
    struct Case
    {
        // The number of rows written: 3 is shorter than the matrix, 0 is empty and 40 is longer.
        size_t stored;
        bool hits;
    };
    for (const Case c : {Case{3, false}, Case{0, true}, Case{40, false}})
    {
        OldPhysics2DSettings* old = Make<OldPhysics2DSettings>();
        old->raycastsHitTriggers = c.hits;
        old->minPenetration = 0.05f;
        // Row i holds i * 0x10, so row 2 is 0x20. No such value equals the all-ones fill, which
        // makes a stored row distinct from a filled one, and a shifted row would show as well.
        for (size_t i = 0; i < c.stored; ++i)
            old->matrix.push_back(uint32_t(i) * 0x10u);
        Physics2DSettings* loaded = Make<Physics2DSettings>();
        loaded->Reset();
        // Starts as the opposite of the expected value, so that the check can succeed only if the
        // old field name was read.
        loaded->m_QueriesHitTriggers = !c.hits;
        // The tree's root takes the current class's name, so the data passes for an older form of
        // the same class and not for a foreign one.
        RoundTrip(*old, *loaded, "Physics2DSettings");
        EXPECT_EQ(loaded->m_QueriesHitTriggers, c.hits) << "read from m_RaycastsHitTriggers, " << c.stored;
        EXPECT_FLOAT_EQ(loaded->m_DefaultContactOffset, 0.05f) << "read from m_MinPenetrationForPenalty";
        ASSERT_EQ(loaded->m_LayerCollisionMatrix.size(), 32u) << c.stored;
        // With 3 stored rows the matrix reads 0, 0x10, 0x20 and then all ones from row 3 on; with
        // none it is all ones; with 40 the last eight are dropped.
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(loaded->m_LayerCollisionMatrix[i], i < c.stored ? uint32_t(i) * 0x10u : 0xFFFFFFFFu)
                << c.stored << " row " << i;
        // A row the short data had no entry for answers as colliding, without reading past it.
        EXPECT_FALSE(loaded->GetIgnoreLayerCollision(31, 5));
    }
}

TEST_F(Physics2DSettingsTest, TheStoredFormKeepsTheJobOptions)
{
    settings->m_JobOptions.useMultithreading = true;
    settings->m_JobOptions.useConsistencySorting = true;
    settings->m_JobOptions.m_CollideContactsPerJob = 12;
    settings->m_JobOptions.m_IslandSolverContactsPerJob = 99;
    settings->m_Gravity = Vector2f(1.5f, -3.0f);
    settings->m_CallbacksOnDisable = false;
    Physics2DSettings* loaded = Make<Physics2DSettings>();
    // Reset but not awoken before the read, so the values checked below are those the transfer
    // delivered, over known defaults.
    loaded->Reset();
    RoundTrip(*settings, *loaded, "Physics2DSettings");
    EXPECT_TRUE(loaded->m_JobOptions.useMultithreading);
    EXPECT_TRUE(loaded->m_JobOptions.useConsistencySorting);
    EXPECT_EQ(loaded->m_JobOptions.m_CollideContactsPerJob, 12);
    EXPECT_EQ(loaded->m_JobOptions.m_IslandSolverContactsPerJob, 99);
    EXPECT_FLOAT_EQ(loaded->m_Gravity.x, 1.5f);
    EXPECT_FLOAT_EQ(loaded->m_Gravity.y, -3.0f);
    EXPECT_FALSE(loaded->m_CallbacksOnDisable);
}

TEST_F(Physics2DSettingsTest, GravityWakesSleepingDynamicBodiesUnlessItIsZero)
{
    Rigidbody2D* falling = Add<Rigidbody2D>(*MakeObject("falling", Vector3f(0, 5, 0)));
    Rigidbody2D* floating = Add<Rigidbody2D>(*MakeObject("floating", Vector3f(3, 5, 0)));
    // With no gravity scale the world's gravity does not move this body, so a change of gravity is
    // no reason to wake it.
    floating->SetGravityScale(0.0f);
    Rigidbody2D* kinematic = Add<Rigidbody2D>(*MakeObject("kinematic", Vector3f(6, 5, 0)));
    kinematic->SetBodyType(int32_t(RigidbodyType2D::kKinematic));
    struct Case
    {
        Vector2f gravity;
        bool wakes;
    };
    // A pull along x alone must wake the body too, so the test for zero has to look at both
    // components.
    for (const Case c :
         {Case{Vector2f(0, 0), false}, Case{Vector2f(0, -9.81f), true}, Case{Vector2f(2, 0), true}})
    {
        // Put to sleep again in each round, because the round before may have woken the falling
        // body.
        for (Rigidbody2D* body : {falling, floating, kinematic})
            body->SetSleeping(true);
        settings->m_Gravity = c.gravity;
        // One call does both things checked below: it hands the gravity to the world and wakes the
        // bodies that feel it.
        settings->AwakeFromLoad(kAwakeFromCode);
        EXPECT_FLOAT_EQ(Manager().GetWorld()->gravity.x, c.gravity.x);
        EXPECT_FLOAT_EQ(Manager().GetWorld()->gravity.y, c.gravity.y);
        EXPECT_EQ(falling->IsSleeping(), !c.wakes) << c.gravity.x << "," << c.gravity.y;
        EXPECT_TRUE(floating->IsSleeping()) << "gravity scale 0";
        EXPECT_TRUE(kinematic->IsSleeping()) << "not dynamic";
    }
}

TEST_F(Physics2DSettingsTest, MaterialValuesAreClampedAndStored)
{
    PhysicsMaterial2D* material = PhysicsMaterial2D::CreateFromScript("Ice");
    ASSERT_NE(material, nullptr);
    // Created without Make, so it is listed by hand; TearDown deletes just what this list holds.
    m_Produced.push_back(material);
    EXPECT_STREQ(material->GetName(), "Ice");
    EXPECT_NE(material->GetInstanceID(), 0);
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 0.0f);
    struct Case
    {
        float in, out;
    };
    // Both setters keep 0 to 100000: -1 becomes 0, 200000 becomes 100000, and the upper bound
    // itself passes unchanged. NaN ends at 0.
    for (const Case c : {Case{-1.0f, 0.0f}, Case{200000.0f, 100000.0f}, Case{0.25f, 0.25f},
                         Case{std::nanf(""), 0.0f}, Case{100000.0f, 100000.0f}})
    {
        material->SetFriction(c.in);
        material->SetBounciness(c.in);
        EXPECT_FLOAT_EQ(material->GetFriction(), c.out) << c.in;
        EXPECT_FLOAT_EQ(material->GetBounciness(), c.out) << c.in;
    }
    // Stored values out of range are clamped by the consistency check; the form keeps both.
    PhysicsMaterial2D* loaded = Make<PhysicsMaterial2D>();
    loaded->Reset();
    material->SetFriction(0.7f);
    material->SetBounciness(0.3f);
    RoundTrip(*material, *loaded, "PhysicsMaterial2D");
    EXPECT_FLOAT_EQ(loaded->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(loaded->GetBounciness(), 0.3f);
}

TEST_F(Physics2DSettingsTest, ACollidersMaterialResolvesInFourSteps)
{
    auto material = [&](const char* name, float friction, float bounciness)
    {
        PhysicsMaterial2D* m = Make<PhysicsMaterial2D>();
        m->Reset();
        m->SetName(name);
        m->SetFriction(friction);
        m->SetBounciness(bounciness);
        return m;
    };
    // The sources carry different pairs of values, so the numbers read from the collider tell
    // which material won.
    PhysicsMaterial2D* own = material("own", 0.1f, 0.9f);
    PhysicsMaterial2D* bodys = material("body", 0.2f, 0.8f);
    PhysicsMaterial2D* fallback = material("default", 0.3f, 0.7f);
    Transform* object = MakeObject("object", Vector3f(0, 2, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    BoxCollider2D* box = AddBox(*object, Vector2f(1, 1));
    // The checks below read shape 0 alone, which covers the collider because a box makes a single
    // shape.
    ASSERT_EQ(box->GetShapes().size(), 1u);
    struct Case
    {
        const char* what;
        PhysicsMaterial2D* collider;
        PhysicsMaterial2D* rigidbody;
        PhysicsMaterial2D* settingsDefault;
        float friction, bounciness;
    };
    // Each row takes away the source that won in the row before, down to 0.4 and 0 when no
    // material is left.
    const Case cases[] = {
        {"collider first", own, bodys, fallback, 0.1f, 0.9f},
        {"then the rigidbody", nullptr, bodys, fallback, 0.2f, 0.8f},
        {"then the default", nullptr, nullptr, fallback, 0.3f, 0.7f},
        {"then the constants", nullptr, nullptr, nullptr, 0.4f, 0.0f},
    };
    for (const Case& c : cases)
    {
        settings->m_DefaultMaterial = PPtr<PhysicsMaterial2D>(c.settingsDefault);
        body->SetMaterial(PPtr<PhysicsMaterial2D>(c.rigidbody));
        // The collider's material is set last, so the shape is read with all three sources of the
        // row in place.
        box->SetMaterial(PPtr<PhysicsMaterial2D>(c.collider));
        // The answer the collider computes and the copies held by its shape are checked against
        // the same numbers, since the solver works from the copies.
        const FrictionAndBounciness2D surface = box->GetFrictionAndBounciness();
        EXPECT_FLOAT_EQ(surface.friction, c.friction) << c.what;
        EXPECT_FLOAT_EQ(surface.bounciness, c.bounciness) << c.what;
        EXPECT_FLOAT_EQ(box->GetShapes()[0]->friction, c.friction) << c.what;
        EXPECT_FLOAT_EQ(box->GetShapes()[0]->restitution, c.bounciness) << c.what;
    }
    // A material's change reaches the shapes only when the collider applies its material again.
    box->SetMaterial(PPtr<PhysicsMaterial2D>(own));
    // Changes the material object alone: the shape still holds the 0.1 it was given.
    own->SetFriction(0.55f);
    EXPECT_FLOAT_EQ(box->GetShapes()[0]->friction, 0.1f);
    // Resolves the material anew and copies the result, which brings 0.55 to the shape.
    box->ApplyMaterial();
    EXPECT_FLOAT_EQ(box->GetShapes()[0]->friction, 0.55f);
}

// The stored references name their classes in the type tree: a loader matches fields by these names.
TEST_F(Physics2DSettingsTest, StoredReferencesNameTheirClassesInTheTypeTree)
{
    Transform* object = MakeObject("typed", Vector3f(0, 0, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    BoxCollider2D* box = AddBox(*object, Vector2f(1, 1));
    CompositeCollider2D* composite = Add<CompositeCollider2D>(*object);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(composite, nullptr);
    struct Case
    {
        Object* object;
        const char* field;
        const char* type;
    };
    const Case cases[] = {
        {settings, "m_DefaultMaterial", "PPtr<PhysicsMaterial2D>"},
        {body, "m_Material", "PPtr<PhysicsMaterial2D>"},
        {box, "m_Material", "PPtr<PhysicsMaterial2D>"},
        {composite, "m_Collider", "PPtr<Collider2D>"},
    };
    for (const Case& c : cases)
    {
        // The tree is built from the live object, with no stored data involved, so a wrong type
        // name here comes from the class's own transfer.
        TypeTree tree;
        BuildObjectTypeTree(*c.object, tree, 0);
        EXPECT_EQ(FieldTypeName(TypeTreeRoot(tree), c.field), c.type) << c.object->GetClassName() << "." << c.field;
    }
}
} // namespace
