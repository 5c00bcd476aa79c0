// The controller manager's lifetime and the controller filter and hit report.

#include <gtest/gtest.h>

#include "Modules/Physics/Public/ControllerCallbacks.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/Component.h"
#include "Tests/LogCapture.h"

namespace
{
// A component with a native handler for "OnControllerColliderHit".
class ControllerHitListener : public Component
{
    DECLARE_OBJECT_CLASS(ControllerHitListener, Component)
public:
    ControllerHitListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

// A component without one.
class ControllerHitIgnorer : public Component
{
    DECLARE_OBJECT_CLASS(ControllerHitIgnorer, Component)
public:
    ControllerHitIgnorer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

// Does nothing on purpose: the hit report only depends on whether a handler is registered for the
// owner's type.
void OnHit(Object*, int32_t, MessageData&) {}

// Checks both orders, so the answer does not depend on which controller the filter names first.
bool IgnoreThreeAndFive(int32_t a, int32_t b)
{
    return (a == 3 && b == 5) || (a == 5 && b == 3);
}
} // namespace

IMPLEMENT_OBJECT_CLASS(ControllerHitListener, 9871, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(ControllerHitIgnorer, 9872, "", kObjectClassNone)

class PhysicsKitControllerTest : public PhysicsModuleTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(ControllerHitListener::RegisterClass("Core"));
        ASSERT_TRUE(ControllerHitIgnorer::RegisterClass("Core"));
    }
    // Registers the handler for the listener alone. That single difference between the two
    // component types is what the recording test relies on.
    void RegisterTestMessages(MessageHandler& messages) override
    {
        ASSERT_TRUE(RegisterMessageCallback(messages, ControllerHitListener::GetClassRuntimeType(),
                                            kOnControllerColliderHit, &OnHit, nullptr));
    }

    // The order matters: the base class sets up the SDK, the controller manager needs the scene to
    // be in place, and the controllers made later need the material.
    void SetUp() override
    {
        PhysicsModuleTest::SetUp();
        PhysicsKit::KitSceneDesc desc(GetPhysicsSDK()->getTolerancesScale());
        desc.cpuDispatcher = &GetPhysicsJobDispatcher();
        SetPhysicsScene(GetPhysicsSDK()->createScene(desc));
        material = GetPhysicsSDK()->createMaterial(0.6f, 0.6f, 0.0f);
        CreateControllerManager();
        ASSERT_NE(GetControllerManager(), nullptr);
    }

    void TearDown() override
    {
        // The layer callback, the hit list and the scene pointer are shared state that outlives
        // the fixture, so each is put back here for the next test.
        SetPhysicsLayerIgnoreQuery(nullptr);
        GetControllerHitReport().ClearHits();
        // Takes the remaining controllers with it, so it comes before the release of the material
        // they use and of the scene that holds their actors.
        ReleaseControllerManager();
        EXPECT_EQ(GetControllerManager(), nullptr);
        material->release();
        GetPhysicsScene()->release();
        SetPhysicsScene(nullptr);
        PhysicsModuleTest::TearDown();
    }

    // Makes a controller owned by a component of type T. The layer goes on the game object and the
    // query layer into the first word of the shape's query filter data, so the two can be set
    // apart. The controller belongs to the manager and is not released by the caller.
    template <class T>
    PhysicsKit::KitController* Controller(uint32_t layer, uint32_t queryLayer)
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        T* owner = Make<T>();
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, owner));
        EXPECT_TRUE(GameObjectSetLayer(*go, layer));
        PhysicsKit::KitControllerDesc desc;
        desc.material = material;
        // The cast to Object* comes before the conversion to void*, so whoever reads the pointer
        // back as Object* gets the right address even if the base does not sit at the start of T.
        desc.userData = static_cast<Object*>(owner);
        PhysicsKit::KitController* controller = GetControllerManager()->createController(desc);
        PhysicsKit::KitShape* shape = nullptr;
        controller->getActor()->getShapes(&shape, 1);
        shape->setQueryFilterData({queryLayer, 0, 0, 0});
        return controller;
    }

    PhysicsKit::KitMaterial* material = nullptr;
};

TEST_F(PhysicsKitControllerTest, MaskedOffLayersNeverCollide)
{
    SetPhysicsLayerIgnoreQuery(IgnoreThreeAndFive);
    struct Row
    {
        uint32_t layerA, queryA, layerB, queryB;
        bool collide;
    };
    // Either pair of layers is enough to block. The second row has unmasked query layers 1 and 2
    // but game object layers 5 and 3; the fourth has both objects on layer 0 but query layers 3
    // and 5.
    const Row rows[] = {{3, 0, 5, 0, false},
                        {5, 1, 3, 2, false},
                        {3, 0, 4, 0, true},
                        {0, 3, 0, 5, false},
                        {1, 1, 2, 2, true}};
    for (const Row& row : rows)
    {
        PhysicsKit::KitController* a = Controller<ControllerHitListener>(row.layerA, row.queryA);
        PhysicsKit::KitController* b = Controller<ControllerHitListener>(row.layerB, row.queryB);
        EXPECT_EQ(GetControllerFilterCallback().filter(*a, *b), row.collide)
            << row.layerA << "/" << row.queryA << " against " << row.layerB << "/" << row.queryB;
    }
    // A query layer past 31 is reported and the pair collides.
    LogCapture capture;
    // Both game objects sit on layer 0, so only the query layer of 40 can cause the message.
    PhysicsKit::KitController* far = Controller<ControllerHitListener>(0, 40);
    PhysicsKit::KitController* near = Controller<ControllerHitListener>(0, 1);
    EXPECT_TRUE(GetControllerFilterCallback().filter(*far, *near));
    EXPECT_EQ(capture.Count("layer numbers must be between 0 and 31"), 1u);
}

// The controller that moves decides: its owner must handle the message, while the one that is hit
// need not.
TEST_F(PhysicsKitControllerTest, HitsAreRecordedOnlyForOwnersThatHandleTheMessage)
{
    PhysicsKit::KitController* listener = Controller<ControllerHitListener>(0, 0);
    PhysicsKit::KitController* ignorer = Controller<ControllerHitIgnorer>(0, 0);
    PhysicsKit::KitShape* shape = nullptr;
    ignorer->getActor()->getShapes(&shape, 1);
    // Only the address is used, as a recognisable value for the collider; it is compared and never
    // read through as an Object.
    int colliderStandIn = 0;
    shape->userData = &colliderStandIn;

    PhysicsKit::KitControllerShapeHit shapeHit;
    shapeHit.controller = ignorer;
    shapeHit.shape = shape;
    GetControllerHitReport().onShapeHit(shapeHit);
    EXPECT_TRUE(GetControllerHitReport().GetHits().empty()) << "the mover does not handle the message";

    shapeHit.controller = listener;
    // The position is given in doubles and recorded as floats. These values are exact in both, so
    // rounding cannot affect the comparison.
    shapeHit.worldPos[0] = 1.25;
    shapeHit.worldPos[1] = 2.5;
    shapeHit.worldPos[2] = -3.0;
    shapeHit.worldNormal = {0, 1, 0};
    shapeHit.dir = {1, 0, 0};
    shapeHit.length = 0.75f;
    GetControllerHitReport().onShapeHit(shapeHit);
    PhysicsKit::KitControllersHit controllersHit;
    controllersHit.controller = listener;
    controllersHit.other = ignorer;
    GetControllerHitReport().onControllerHit(controllersHit);
    GetControllerHitReport().onObstacleHit(PhysicsKit::KitControllerObstacleHit{});
    const dynamic_array<ControllerColliderHit>& hits = GetControllerHitReport().GetHits();
    // One shape hit and one controller hit. The obstacle hit adds nothing, and neither did the
    // earlier hit by the ignorer.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, reinterpret_cast<Object*>(&colliderStandIn));
    EXPECT_FLOAT_EQ(hits[0].point.x, 1.25f);
    EXPECT_FLOAT_EQ(hits[0].point.z, -3.0f);
    EXPECT_FLOAT_EQ(hits[0].normal.y, 1.0f);
    EXPECT_FLOAT_EQ(hits[0].moveDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(hits[0].moveLength, 0.75f);
    // For a hit between controllers the collider is the other controller's owner, taken from its
    // user data and not from a shape.
    EXPECT_EQ(hits[1].collider, static_cast<Object*>(ignorer->getUserData()));
}

TEST_F(PhysicsKitControllerTest, RecreatingReplacesTheManagerOnlyWhenOneExists)
{
    Controller<ControllerHitListener>(0, 0);
    EXPECT_EQ(GetControllerManager()->getNbControllers(), 1u);
    RecreateControllerManager();
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(GetControllerManager()->getNbControllers(), 0u);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), 0u) << "the old manager's controllers went with it";
    ReleaseControllerManager();
    // With no manager present this must do nothing, and in particular must not create one.
    RecreateControllerManager();
    EXPECT_EQ(GetControllerManager(), nullptr);
    // Leaves a manager in place for TearDown, as the other tests do.
    CreateControllerManager();
}
