// Wheel colliders and the vehicles module: the friction curves and the tire force, the setters'
// clamps, wheel creation on a body's vehicle (no body, the 21st wheel, slot reuse), the stored
// form, the suspension at rest against the spring, wheels in the air, the sideways slip, the
// suspension ray's pre-filter, the dirty filter words, the batch growth and the two messages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "Modules/Physics/Public/VehiclesModule.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitVehicle.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Seconds per physics step: 100 steps make 2 seconds of simulated time.
constexpr float kStep = 0.02f;
// Both messages are handed to LogCapture::Count, so they have to change together with the warnings
// they stand for.
constexpr const char* kNoBody = "WheelCollider requires an attached Rigidbody to function.";
constexpr const char* kTooMany =
    "Could not create wheel collider.  Maximum number of wheels per actor is 20.";

// The order is extremum slip, extremum value, asymptote slip, asymptote value, stiffness. The two
// curves are also what a new wheel is expected to hold, so changing a number here changes the
// defaults test as well as the worked values of the curve tests.
const WheelFrictionCurve kForward{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
const WheelFrictionCurve kSideways{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

std::vector<std::string> StoredFieldNames(Object& object)
{
    // Only the fields directly under the root are listed. The parts of a nested value, such as
    // those of the suspension spring, are left out.
    TypeTree tree;
    BuildObjectTypeTree(object, tree, 0);
    std::vector<std::string> out;
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        out.emplace_back(TypeTreeIteratorName(it));
    return out;
}

struct TireForce
{
    // All four start at 0, so a call that writes nothing reads as no force.
    float torque = 0.0f, longitudinal = 0.0f, lateral = 0.0f, align = 0.0f;
};

TireForce EvaluateTire(const WheelFrictionCurves& curves, float longSlip, float latSlip, float radius,
                       float load)
{
    TireForce out;
    // The radius and the 9.81 are each passed with their reciprocal worked out here, so a test
    // cannot hand over a pair that disagrees. The load fills two arguments with a 1 between them,
    // and the two zeros after the slips stay fixed in these tests.
    WheelTireForce(&curves, 1.0f, longSlip, latSlip, 0.0f, 0.0f, radius, 1.0f / radius, load, 1.0f, load,
                   9.81f, 1.0f / 9.81f, out.torque, out.longitudinal, out.lateral, out.align);
    return out;
}
} // namespace

TEST(WheelFrictionCurveTest, SegmentsMeetTheExtremumAndTheAsymptote)
{
    struct Case
    {
        WheelFrictionCurve curve;
        float slip;
        float expected;
    };
    // The sideways rows use the same two formulas with their own corners. Slip 0.1 is t = 0.1 /
    // 0.2 = 0.5 on the rise, giving 0.625. Slip 0.35 is t = 0.15 / 0.3 = 0.5 on the way down,
    // giving 1 - 0.25 / 2 = 0.875. Past the asymptote the value stays flat, and a negative slip
    // gives the negated value of its positive twin.
    const Case cases[] = {
        // The rise: t = 0.5 gives ye (t + t^2 - t^3) = 0.625.
        {kForward, 0.2f, 0.625f},
        {kForward, -0.2f, -0.625f},
        {kForward, 0.0f, 0.0f},
        // The extremum itself starts the second segment at ye.
        {kForward, 0.4f, 1.0f},
        // The smooth step: t = 0.5 gives ye + (ya - ye) / 2 = 0.75.
        {kForward, 0.6f, 0.75f},
        {kForward, 0.8f, 0.5f},
        {kForward, 5.0f, 0.5f},
        {kForward, -5.0f, -0.5f},
        {kSideways, 0.1f, 0.625f},
        {kSideways, 0.35f, 0.875f},
        {kSideways, 2.0f, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateWheelFrictionCurve(c.curve, c.slip), c.expected, 1e-6f) << c.slip;
}

TEST(WheelTireForceTest, ForcesFollowTheCurvesTheLoadAndTheFrictionCircle)
{
    const WheelFrictionCurves curves{kForward, kSideways};
    struct Case
    {
        const char* name;
        float longSlip, latSlip;
    };
    // Only "q above one" reaches the scaling: both curves are at their extremum of 1, so q = 2.
    // "saturated" has the larger slips but sits on the flat tails, 0.5 and -0.75, so q = 0.8125
    // and its forces stay unscaled at 1500 and 2250.
    const Case cases[] = {
        {"forward only", 0.2f, 0.0f},   {"braking", -0.6f, 0.0f},         {"sideways only", 0.0f, 0.1f},
        {"sliding left", 0.0f, -0.35f}, {"small combined", 0.05f, 0.02f}, {"q above one", 0.4f, 0.2f},
        {"saturated", 3.0f, -2.0f},
    };
    const float radius = 0.4f, load = 3000.0f;
    for (const Case& c : cases)
    {
        // The expected forces are rebuilt from the curve function, which has its own test above. A
        // failure here therefore points at how the tire force combines the curves, not at their
        // shape.
        const float lon = EvaluateWheelFrictionCurve(kForward, c.longSlip);
        const float lat = EvaluateWheelFrictionCurve(kSideways, c.latSlip);
        const float q = lon * lon + lat * lat;
        // When the two curve values together leave the unit circle, both shrink by the same
        // factor, which keeps the direction of the force. For q = 2 the factor is 0.7071, so each
        // force is 3000 * 0.7071 = 2121 and their length is the load again.
        const float scale = q > 1.0f ? 1.0f / std::sqrt(q) : 1.0f;
        const TireForce f = EvaluateTire(curves, c.longSlip, c.latSlip, radius, load);
        EXPECT_NEAR(f.longitudinal, lon * load * scale, 1e-2f) << c.name;
        // The lateral force opposes the slip, hence the minus sign, while the longitudinal force
        // takes the sign of its slip.
        EXPECT_NEAR(f.lateral, -lat * load * scale, 1e-2f) << c.name;
        // The torque is the reaction of the ground force on the wheel. Braking at slip -0.6 gives
        // a force of -0.75 * 3000 = -2250 and so a torque of 2250 * 0.4 = 900.
        EXPECT_NEAR(f.torque, -f.longitudinal * radius, 1e-2f) << c.name;
        EXPECT_EQ(f.align, 0.0f) << c.name;
        // Within the friction circle of the load.
        EXPECT_LE(std::hypot(f.longitudinal, f.lateral), load * 1.0001f) << c.name;
    }
    // A positive sideways slip pushes back the other way.
    EXPECT_LT(EvaluateTire(curves, 0.0f, 0.1f, radius, load).lateral, 0.0f);
    EXPECT_GT(EvaluateTire(curves, 0.0f, -0.1f, radius, load).lateral, 0.0f);
}

TEST(WheelTireForceTest, StiffnessScalesAndAZeroExtremumStaysFinite)
{
    WheelFrictionCurves stiff{kForward, kSideways};
    stiff.forward.m_Stiffness = 2.0f;
    stiff.sideways.m_Stiffness = 0.5f;
    // The slips are small on purpose. Both curves are at t = 0.25 and give 0.296875, so even with
    // the forward value doubled the pair stays inside the friction circle. Larger slips would
    // bring in the common scaling, and the plain factors 2 and 0.5 below would no longer hold.
    const TireForce base = EvaluateTire({kForward, kSideways}, 0.1f, 0.05f, 0.5f, 1000.0f);
    const TireForce scaled = EvaluateTire(stiff, 0.1f, 0.05f, 0.5f, 1000.0f);
    EXPECT_NEAR(scaled.longitudinal, 2.0f * base.longitudinal, 1e-3f);
    EXPECT_NEAR(scaled.lateral, 0.5f * base.lateral, 1e-3f);
    EXPECT_NEAR(scaled.torque, -scaled.longitudinal * 0.5f, 1e-3f);

    // A curve whose extremum value is 0 leaves its term out of the circle.
    for (float longSlip : {0.0f, 0.1f, 0.6f, 2.0f})
    {
        // The four forward slips reach each part of the curve: zero, the rise, the fall towards
        // the asymptote and the flat tail. The sideways slip of 0.3 lies on its fall, between 0.2
        // and 0.5. With an extremum value of 0, a division by it would turn the forces into
        // infinity or NaN.
        WheelFrictionCurves flat{kForward, kSideways};
        flat.forward.m_ExtremumValue = 0.0f;
        flat.sideways.m_ExtremumValue = 0.0f;
        const TireForce f = EvaluateTire(flat, longSlip, 0.3f, 0.5f, 1000.0f);
        EXPECT_TRUE(std::isfinite(f.longitudinal) && std::isfinite(f.lateral) && std::isfinite(f.torque))
            << longSlip;
    }
    // Without tire data nothing acts.
    TireForce none;
    // The null pointer stands in for the curves. The slips and the load are not zero, so a force
    // of 0 cannot come from the other inputs.
    WheelTireForce(nullptr, 1, 0.5f, 0.5f, 0, 0, 0.5f, 2, 1, 1, 1000, 9.81f, 0.1f, none.torque,
                   none.longitudinal, none.lateral, none.align);
    EXPECT_EQ(none.longitudinal, 0.0f);
    EXPECT_EQ(none.lateral, 0.0f);
}

TEST(VehicleSprungMassTest, MassesSumToTheTotalAndBalanceTheCentre)
{
    struct Case
    {
        const char* name;
        std::vector<PhysicsKit::KitVec3> positions;
    };
    // Each layout has to carry the total and balance about the origin. In "front heavy" the pair
    // at z = -2 must take 500 together and the pair at z = 1 must take 1000, since 2 * 500 = 1 *
    // 1000. "in a line" has no spread in x, so its x moment is 0 for any split.
    const Case cases[] = {
        {"square", {{-1, 0, -1.5f}, {1, 0, -1.5f}, {-1, 0, 1.5f}, {1, 0, 1.5f}}},
        {"front heavy", {{-1, -0.3f, -2.0f}, {1, -0.3f, -2.0f}, {-1, -0.3f, 1.0f}, {1, -0.3f, 1.0f}}},
        {"three wheels", {{0, 0, 2}, {-1, 0, -1}, {1, 0, -1}}},
        {"six wheels", {{-1, 0, -2}, {1, 0, -2}, {-1, 0, 0.5f}, {1, 0, 0.5f}, {-1, 0, 2}, {1, 0, 2}}},
        {"in a line", {{0, 0, -1}, {0, 0, 1}}},
        {"one", {{0.3f, 0, 0.2f}}},
    };
    const float total = 1500.0f;
    for (const Case& c : cases)
    {
        std::vector<float> masses(c.positions.size());
        PhysicsKit::KitVehicleComputeSprungMasses(uint32_t(c.positions.size()), c.positions.data(), {}, total,
                                                  1, masses.data());
        // The sums are kept in double so that adding them up brings in little rounding next to the
        // tolerances.
        double sum = 0, momentX = 0, momentZ = 0;
        for (size_t i = 0; i < masses.size(); ++i)
        {
            sum += masses[i];
            momentX += masses[i] * c.positions[i].x;
            momentZ += masses[i] * c.positions[i].z;
        }
        // The sum must hold for each layout, even for the single wheel. That one sits off the
        // origin and has to take all 1500, which leaves a moment of 1500 * 0.3 = 450 about z that
        // no split could remove.
        EXPECT_NEAR(sum, total, 1e-2) << c.name;
        // Axes the layout can balance are balanced.
        if (std::string(c.name) != "one")
        {
            EXPECT_NEAR(momentX, 0.0, 1e-1) << c.name;
            EXPECT_NEAR(momentZ, 0.0, 1e-1) << c.name;
        }
    }
    // For four wheels the sum and the two moments do not settle the split: 475, 275, 275, 475 on
    // the square would pass the checks above as well. A symmetric layout must come out even, 375
    // on each wheel.
    std::vector<float> square(4);
    PhysicsKit::KitVehicleComputeSprungMasses(4, cases[0].positions.data(), {}, total, 1, square.data());
    for (float m : square)
        EXPECT_NEAR(m, total / 4.0f, 1e-2f);
}

// Fixture for tests that need bodies, wheels and the vehicles module together. It adds its classes
// and messages through the base fixture's hooks, then starts the module and creates its scene
// resources by hand, since a wheel can only join a vehicle while these exist.
class WheelColliderTest : public ColliderTest
{
protected:
    void RegisterExtraColliderClasses() override
    {
        ASSERT_TRUE(TimeManager::RegisterTimeManagerClass("Core"));
        ASSERT_TRUE(WheelCollider::RegisterWheelColliderClass("Physics"));
    }

    void RegisterTestMessages(MessageHandler& messages) override
    {
        // The base messages stay registered; the wheel callbacks are added to them. The layer and
        // recreate messages sent in the tests below reach the wheels through these.
        ColliderTest::RegisterTestMessages(messages);
        RegisterWheelColliderMessageCallbacks(messages);
    }

    void SetUp() override
    {
        // The base comes first, and the module is started on top of it. The pointer is borrowed:
        // the module belongs to the start and stop functions, and no test may use it after
        // StopVehiclesModule.
        ColliderTest::SetUp();
        StartVehiclesModule();
        module = GetVehiclesModuleImpl();
        ASSERT_NE(module, nullptr);
        module->CreateSceneResources();
        ASSERT_TRUE(module->HasSceneResources());
    }

    void TearDown() override
    {
        // The reverse order of SetUp. The base tears down while the module still stands, so
        // whatever it takes down can still find the module. Stopping the module first would take
        // that away.
        ColliderTest::TearDown();
        StopVehiclesModule();
        EXPECT_EQ(GetVehiclesModule(), nullptr);
    }

    // A static floor whose top is at y = 0.
    BoxCollider* MakeFloor(bool trigger = false)
    {
        Transform* floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
        auto* box = AddCollider<BoxCollider>(*floor);
        // A height of 1 around a centre at -0.5 puts the top at 0. The floor reaches 100 to each
        // side, so the tests can set cars at x = -20 and x = 20 on the same piece.
        box->SetSize(Vector3f(200, 1, 200));
        if (trigger)
            box->SetIsTriggerSlot(true);
        return box;
    }

    WheelCollider* AddWheel(Transform& parent, const Vector3f& localPosition, const char* name = "Wheel")
    {
        // The offset is added in world axes, so it is the local position only while the parent is
        // neither rotated nor scaled, as in these tests.
        Transform* wheel = MakeObject(name, parent.GetPosition() + localPosition);
        // The parent is set before the collider is added because a new wheel looks for its body
        // above it. The other way round it would find none and warn. EXPECT is used since a fatal
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(TransformSetParent(*wheel, &parent, TransformSetParentMode::kWorldPositionStays));
        return AddCollider<WheelCollider>(*wheel);
    }

    // A car body (a 2 x 0.5 x 4 box of `mass`) with four default wheels 0.2 below its centre: at
    // full droop their bottoms are 1 below the body's centre.
    Rigidbody* MakeCar(const Vector3f& position, float mass, std::vector<WheelCollider*>* wheels = nullptr,
                       Transform** out = nullptr)
    {
        Transform* transform = MakeObject("Car", position);
        // The body goes on before the box and the wheels so that they find it when they are added,
        // and the mass is set before the first wheel so that the vehicle shares the final mass
        // from the start.
        Rigidbody* body = AddBody(*transform);
        auto* box = AddCollider<BoxCollider>(*transform);
        box->SetSize(Vector3f(2, 0.5f, 4));
        body->SetMass(mass);
        // The drop of 1 below the centre is 0.2 for the corner, 0.3 for the suspension distance
        // and 0.5 for the radius. A car placed at y = 1 over the floor therefore starts with its
        // wheels just reaching the ground. The order of the corners is also the order of the wheel
        // slots and of the `wheels` list, which is appended to and not cleared.
        const Vector3f corners[] = {
            {-0.9f, -0.2f, -1.5f}, {0.9f, -0.2f, -1.5f}, {-0.9f, -0.2f, 1.5f}, {0.9f, -0.2f, 1.5f}};
        for (const Vector3f& corner : corners)
        {
            WheelCollider* wheel = AddWheel(*transform, corner);
            if (wheels != nullptr)
                wheels->push_back(wheel);
        }
        if (out != nullptr)
            *out = transform;
        return body;
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            manager->Simulate(kStep);
    }

    VehiclesModule* module = nullptr;
};

// Sits in the vehicles slot in front of the real module and writes down what reaches it.
class RecordingVehicles : public IVehicles
{
public:
    // Keeps a reference, so the real module must outlive the recorder.
    explicit RecordingVehicles(IVehicles& real) : inner(real) {}
    bool HasWork() const override { return inner.HasWork(); }
    void OnColliderShapeRemoved(Component& collider) override { inner.OnColliderShapeRemoved(collider); }
    void Update(float timeStep) override { inner.Update(timeStep); }
    void UpdateSprungMasses(PhysicsKit::KitVehicleNoDrive& vehicle, float totalMass) override
    {
        // Noted first, then passed on. The forwarding matters: the wheels get their new masses
        // only from the real module, and the test reads these masses from the kit data at its end.
        sprung.emplace_back(&vehicle, totalMass);
        inner.UpdateSprungMasses(vehicle, totalMass);
    }
    Component* GetWheelCollider(PhysicsKit::KitVehicleNoDrive& vehicle, int32_t wheelIndex) override
    {
        return inner.GetWheelCollider(vehicle, wheelIndex);
    }
    void MarkVehicleDirty(int32_t vehicleIndex) override
    {
        // The index is noted as it is passed in, so one entry stands for one call and repeated
        // marks would show.
        dirty.push_back(vehicleIndex);
        inner.MarkVehicleDirty(vehicleIndex);
    }
    void InitKit() override { inner.InitKit(); }
    void CreateSceneResources() override { inner.CreateSceneResources(); }
    void ReleaseSceneResources() override { inner.ReleaseSceneResources(); }
    void CloseKit() override { inner.CloseKit(); }

    // The vehicle pointers are kept for comparison and give no ownership.
    std::vector<std::pair<PhysicsKit::KitVehicleNoDrive*, float>> sprung;
    std::vector<int32_t> dirty;

private:
    IVehicles& inner;
};

float SprungMassSum(const PhysicsKit::KitVehicleNoDrive& vehicle)
{
    float sum = 0.0f;
    // getNbWheels counts freed slots too, so the sum is meant for cars whose wheels are all in
    // use.
    for (uint32_t i = 0; i < vehicle.getNbWheels(); ++i)
        sum += vehicle.mWheelsSimData->getSuspensionData(i).mSprungMass;
    return sum;
}

TEST_F(WheelColliderTest, TheBodysMassSettersShareTheNewMassAmongItsWheels)
{
    // With an inertia tensor of its own the body sets the kit mass directly: the wheels must still
    // carry the new mass, not the one they were shared when the car was built.
    struct Case
    {
        const char* what;
        bool explicitTensor;
        float mass;
        float expected;
    };
    // The second row goes past the largest mass the body takes: 5e9 is held at 1e9, and the wheels
    // must share the held value, not the one passed in.
    const Case cases[] = {
        {"explicit tensor", true, 1500.0f, 1500.0f},
        {"explicit tensor, above the ceiling", true, 5e9f, 1e9f},
        {"implicit tensor", false, 1500.0f, 1500.0f},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        Rigidbody* body = MakeCar(Vector3f(x, 2, 0), 1000.0f);
        // The cars stand 10 apart so that their boxes, 2 wide, do not meet.
        x += 10.0f;
        ASSERT_NE(body->GetVehicle(), nullptr) << c.what;
        ASSERT_NEAR(SprungMassSum(*body->GetVehicle()), 1000.0f, 0.05f) << c.what;
        // The tensor has to be set before the mass, since it decides which way SetMass goes.
        if (c.explicitTensor)
            body->SetInertiaTensor(Vector3f(500, 500, 500));
        body->SetMass(c.mass);
        // The tolerance grows with the mass: 0.15 for 1500, but 1e5 for 1e9, where neighbouring
        // floats already lie 64 apart.
        EXPECT_NEAR(SprungMassSum(*body->GetVehicle()), c.expected, c.expected * 1e-4f) << c.what;
    }
}

TEST_F(WheelColliderTest, TheBodyReachesTheVehiclesModuleOnlyWhileItHasAVehicle)
{
    Rigidbody* car = MakeCar(Vector3f(0, 2, 0), 1000.0f);
    Transform* plainTransform = MakeObject("Plain", Vector3f(10, 2, 0));
    Rigidbody* plain = AddBody(*plainTransform);
    AddCollider<BoxCollider>(*plainTransform);
    ASSERT_NE(car->GetVehicle(), nullptr);
    ASSERT_NE(car->GetVehicleIndex(), -1);
    ASSERT_EQ(plain->GetVehicle(), nullptr);
    // Done before the recorder takes the slot, so this call is not among those recorded. From here
    // on the car has a tensor of its own, and the setters in the steps run in that state.
    car->SetInertiaTensor(Vector3f(500, 500, 500));

    // Declared before `restore`, and locals are destroyed in reverse order. The slot therefore
    // gets the real module back first and the recorder goes after it. Swapping the two
    // declarations would leave the slot pointing at a dead recorder for a moment.
    RecordingVehicles recorder(*module);
    SetVehiclesModule(&recorder);
    // The real module goes back into the slot however the test ends.
    struct Restore
    {
        VehiclesModule* real;
        ~Restore() { SetVehiclesModule(real); }
    } restore{module};
    struct Step
    {
        const char* what;
        Rigidbody* body;
        // A plain function pointer is enough because the lambdas capture nothing; each one gets
        // its body as the argument.
        void (*act)(Rigidbody&);
        float sprungMass; // negative: no share expected
        bool dirty;
    };
    // The steps share one car and build on each other: the mass of 1200 set by the first is what
    // the next two must hand out again, so they cannot be reordered freely. The rotation in the
    // second is 45 degrees about y, with sin(22.5) = 0.38268343 and cos(22.5) = 0.92387953.
    const Step steps[] = {
        {"SetMass", car, [](Rigidbody& b) { b.SetMass(1200.0f); }, 1200.0f, false},
        {"SetInertiaTensorRotation", car,
         [](Rigidbody& b) { b.SetInertiaTensorRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f)); },
         1200.0f, false},
        {"SetCenterOfMass", car, [](Rigidbody& b) { b.SetCenterOfMass(Vector3f(0, -0.1f, 0.2f)); }, 1200.0f,
         false},
        {"NotifyVehicle", car, [](Rigidbody& b) { b.NotifyVehicle(); }, -1.0f, true},
        {"SetMass without a vehicle", plain, [](Rigidbody& b) { b.SetMass(3.0f); }, -1.0f, false},
        {"SetInertiaTensorRotation without a vehicle", plain,
         [](Rigidbody& b) { b.SetInertiaTensorRotation(Quaternionf::identity()); }, -1.0f, false},
        {"NotifyVehicle without a vehicle", plain, [](Rigidbody& b) { b.NotifyVehicle(); }, -1.0f, false},
    };
    for (const Step& step : steps)
    {
        // Emptied before each step, so that what is found afterwards comes from this step alone.
        recorder.sprung.clear();
        recorder.dirty.clear();
        step.act(*step.body);
        if (step.sprungMass < 0.0f)
        {
            EXPECT_TRUE(recorder.sprung.empty()) << step.what;
        }
        else
        {
            EXPECT_FALSE(recorder.sprung.empty()) << step.what;
            // A setter may share the mass more than once. The count is left open, but each call
            // must name this vehicle and carry the full mass.
            for (const auto& [vehicle, mass] : recorder.sprung)
            {
                EXPECT_EQ(vehicle, car->GetVehicle()) << step.what;
                EXPECT_FLOAT_EQ(mass, step.sprungMass) << step.what;
            }
        }
        if (step.dirty)
        {
            // Compared with a list of one entry: exactly one mark, and for the car's own index.
            EXPECT_EQ(recorder.dirty, std::vector<int32_t>{car->GetVehicleIndex()}) << step.what;
        }
        else
        {
            EXPECT_TRUE(recorder.dirty.empty()) << step.what;
        }
    }
    // The recorder has passed the calls on, so the wheels themselves carry the mass of the first
    // step after all the others.
    EXPECT_NEAR(SprungMassSum(*car->GetVehicle()), 1200.0f, 0.05f);
}

TEST_F(WheelColliderTest, DefaultsAndTheStoredFormWithoutMaterialOrTrigger)
{
    // No body is above this object, so the wheel never joins a vehicle. Its settings and stored
    // form must work without one, which the index of -1 confirms.
    auto* wheel = AddCollider<WheelCollider>(*MakeObject("Loose"));
    EXPECT_EQ(wheel->GetRadius(), 0.5f);
    EXPECT_EQ(wheel->GetSuspensionSpring(), (JointSpring{35000.0f, 4500.0f, 0.5f}));
    EXPECT_EQ(wheel->GetSuspensionDistance(), 0.3f);
    EXPECT_EQ(wheel->GetForceAppPointDistance(), 0.0f);
    EXPECT_EQ(wheel->GetMass(), 20.0f);
    EXPECT_EQ(wheel->GetWheelDampingRate(), 0.25f);
    EXPECT_EQ(wheel->GetForwardFriction(), kForward);
    EXPECT_EQ(wheel->GetSidewaysFriction(), kSideways);
    EXPECT_FALSE(wheel->SupportsMaterialSlot());
    EXPECT_EQ(wheel->GetWheelIndex(), -1);

    // Unlike the sphere's list there is no m_Material and no m_IsTrigger, and m_Enabled comes
    // last. The order is part of the stored form, so a moved field fails here too.
    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Center",
                                               "m_Radius",
                                               "m_SuspensionSpring",
                                               "m_SuspensionDistance",
                                               "m_ForceAppPointDistance",
                                               "m_Mass",
                                               "m_WheelDampingRate",
                                               "m_ForwardFriction",
                                               "m_SidewaysFriction",
                                               "m_Enabled"};
    EXPECT_EQ(StoredFieldNames(*wheel), expected);

    // These values differ from the defaults checked above, and the wheel is disabled as well. A
    // field that is not written or not read back would show up in the copy as its default.
    wheel->SetCenter(Vector3f(0.1f, -0.2f, 0.3f));
    wheel->SetRadius(0.35f);
    wheel->SetSuspensionSpring(JointSpring{20000.0f, 3000.0f, 0.25f});
    wheel->SetSuspensionDistance(0.4f);
    wheel->SetForceAppPointDistance(0.1f);
    wheel->SetMass(15.0f);
    wheel->SetWheelDampingRate(0.5f);
    wheel->SetForwardFriction(WheelFrictionCurve{0.3f, 1.2f, 0.9f, 0.6f, 1.5f});
    wheel->SetSidewaysFriction(WheelFrictionCurve{0.25f, 1.1f, 0.55f, 0.7f, 0.8f});
    wheel->SetEnabled(false);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*wheel, bytes, 0));
    auto* copy = Make<WheelCollider>();
    // The copy starts from the defaults, so a value equal to the source can only come from the
    // bytes.
    copy->Reset();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetCenter(), wheel->GetCenter());
    EXPECT_EQ(copy->GetRadius(), 0.35f);
    EXPECT_EQ(copy->GetSuspensionSpring(), wheel->GetSuspensionSpring());
    EXPECT_EQ(copy->GetSuspensionDistance(), 0.4f);
    EXPECT_EQ(copy->GetForceAppPointDistance(), 0.1f);
    EXPECT_EQ(copy->GetMass(), 15.0f);
    EXPECT_EQ(copy->GetWheelDampingRate(), 0.5f);
    EXPECT_EQ(copy->GetForwardFriction(), wheel->GetForwardFriction());
    EXPECT_EQ(copy->GetSidewaysFriction(), wheel->GetSidewaysFriction());
    EXPECT_FALSE(copy->GetEnabled());
}

TEST_F(WheelColliderTest, SettersClampAndReachTheKitData)
{
    Transform* car = MakeObject("Car", Vector3f(0, 1, 0));
    AddBody(*car);
    WheelCollider* wheel = AddWheel(*car, Vector3f(0, -0.2f, 0));
    // The checks below read slot 0 of the kit data, so the wheel has to be in that slot.
    ASSERT_EQ(wheel->GetWheelIndex(), 0);
    // The reference is held across the setter calls below. This relies on the setters writing into
    // the existing vehicle; if one built a new vehicle, the reference would dangle.
    const PhysicsKit::KitVehicleWheelsSimData& sim = *wheel->GetVehicle()->mWheelsSimData;

    struct TargetCase
    {
        float target, stored;
    };
    // Finite targets are clamped to 0..1, but a target that is not finite becomes 0, so infinity
    // does not end at 1.
    for (const TargetCase& c : {TargetCase{1.5f, 1.0f}, TargetCase{-0.5f, 0.0f}, TargetCase{kNaN, 0.0f},
                                TargetCase{kInf, 0.0f}, TargetCase{0.25f, 0.25f}})
    {
        wheel->SetSuspensionSpring(JointSpring{30000.0f, 4000.0f, c.target});
        EXPECT_EQ(wheel->GetSuspensionSpring().targetPosition, c.stored) << c.target;
        // The target splits the travel of 0.3: its share is left for droop and the rest for
        // compression. A target of 0.25 gives 0.3 * 0.25 = 0.075 down and 0.3 * 0.75 = 0.225 up.
        EXPECT_NEAR(sim.getSuspensionData(0).mMaxDroop, 0.3f * c.stored, 1e-6f) << c.target;
        EXPECT_NEAR(sim.getSuspensionData(0).mMaxCompression, 0.3f * (1.0f - c.stored), 1e-6f) << c.target;
        EXPECT_EQ(sim.getSuspensionData(0).mSpringStrength, 30000.0f);
    }

    struct ScalarCase
    {
        const char* name;
        void (WheelCollider::*set)(float);
        float (WheelCollider::*get)() const;
        float value, stored;
    };
    // Mass and damping have floors above zero, while radius and distance may be 0. NaN and
    // infinity take the lower bound in the rows that try them. The last row of each group is a
    // valid value, because the checks after the loop read what it leaves in the kit data.
    const ScalarCase cases[] = {
        {"mass 0", &WheelCollider::SetMass, &WheelCollider::GetMass, 0.0f, 1e-5f},
        {"mass -3", &WheelCollider::SetMass, &WheelCollider::GetMass, -3.0f, 1e-5f},
        {"mass NaN", &WheelCollider::SetMass, &WheelCollider::GetMass, kNaN, 1e-5f},
        {"mass 12", &WheelCollider::SetMass, &WheelCollider::GetMass, 12.0f, 12.0f},
        {"damping 0", &WheelCollider::SetWheelDampingRate, &WheelCollider::GetWheelDampingRate, 0.0f, 0.001f},
        {"damping NaN", &WheelCollider::SetWheelDampingRate, &WheelCollider::GetWheelDampingRate, kNaN,
         0.001f},
        {"damping 2", &WheelCollider::SetWheelDampingRate, &WheelCollider::GetWheelDampingRate, 2.0f, 2.0f},
        {"radius -1", &WheelCollider::SetRadius, &WheelCollider::GetRadius, -1.0f, 0.0f},
        {"radius inf", &WheelCollider::SetRadius, &WheelCollider::GetRadius, kInf, 0.0f},
        {"radius 0.4", &WheelCollider::SetRadius, &WheelCollider::GetRadius, 0.4f, 0.4f},
        {"distance -1", &WheelCollider::SetSuspensionDistance, &WheelCollider::GetSuspensionDistance, -1.0f,
         0.0f},
        {"distance NaN", &WheelCollider::SetSuspensionDistance, &WheelCollider::GetSuspensionDistance, kNaN,
         0.0f},
        {"distance 0.5", &WheelCollider::SetSuspensionDistance, &WheelCollider::GetSuspensionDistance, 0.5f,
         0.5f},
    };
    for (const ScalarCase& c : cases)
    {
        (wheel->*c.set)(c.value);
        // Compared exactly: a valid value must be stored unchanged, and a clamped one must be the
        // bound itself.
        EXPECT_EQ((wheel->*c.get)(), c.stored) << c.name;
    }
    // The kit sees the last values: mass 12, damping 2, radius 0.4, distance 0.5 (target 0.25).
    const PhysicsKit::KitVehicleWheelData& data = sim.getWheelData(0);
    EXPECT_EQ(data.mMass, 12.0f);
    EXPECT_EQ(data.mDampingRate, 2.0f);
    EXPECT_FLOAT_EQ(data.mRadius, 0.4f);
    // The inertia of a solid disc, m * r * r / 2, worked out from the new mass and radius: 0.5 *
    // 12 * 0.16 = 0.96.
    EXPECT_FLOAT_EQ(data.mMOI, 0.5f * 12.0f * 0.4f * 0.4f);
    // The new distance meets the target left by the first loop: 0.5 * (1 - 0.25) = 0.375.
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mMaxCompression, 0.5f * 0.75f);
    // A radius of 0 still reaches the kit as 1e-5.
    wheel->SetRadius(-2.0f);
    // The floor belongs to the world radius. The stored radius itself is clamped only to 0, as the
    // "radius -1" row shows.
    EXPECT_FLOAT_EQ(sim.getWheelData(0).mRadius, 1e-5f);
    EXPECT_FLOAT_EQ(wheel->GetWorldRadius(), 1e-5f);
}

TEST_F(WheelColliderTest, AWheelWithoutABodyWarnsAndHasNoWheel)
{
    // Set up before the wheel is made, since the warning comes while the wheel is being added.
    LogCapture capture;
    Transform* parent = MakeObject("Frame");
    auto* wheel = AddWheel(*parent, Vector3f(0, 0, 0));
    EXPECT_EQ(wheel->GetWheelIndex(), -1);
    EXPECT_EQ(wheel->GetAttachedRigidbodySlot(), nullptr);
    // At least one: the number of attempts, and so of warnings, is left open.
    EXPECT_GE(capture.Count(kNoBody), 1u);
    EXPECT_EQ(module->GetVehicleCount(), 0u);

    // A body above it later: the reattach finds it.
    AddBody(*parent);
    // Dropping the shape first makes sure the wheel starts without a slot, so the index of 0 below
    // comes from the reattach.
    wheel->CleanupShapeSlot();
    EXPECT_TRUE(wheel->ReattachIfBodyChangedSlot());
    EXPECT_EQ(wheel->GetWheelIndex(), 0);
    EXPECT_EQ(module->GetVehicleCount(), 1u);
    // The second call finds the same body as before, so there is nothing to do and it says so.
    EXPECT_FALSE(wheel->ReattachIfBodyChangedSlot());
}

TEST_F(WheelColliderTest, TheTwentyFirstWheelIsRefusedAndFreedSlotsAreReused)
{
    Transform* car = MakeObject("Bus", Vector3f(0, 5, 0));
    Rigidbody* body = AddBody(*car);
    std::vector<WheelCollider*> wheels;
    // Two wheels to a row: i % 2 picks x = -0.5 or 0.5 and the integer division i / 2 picks the
    // row, so z runs from -5 to 4. No two wheels share a place.
    for (int i = 0; i < 20; ++i)
        wheels.push_back(AddWheel(*car, Vector3f(float(i % 2) - 0.5f, -0.2f, float(i / 2) - 5.0f)));
    // Slots are handed out in the order the wheels are added, so the index in this list is the
    // slot.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(wheels[size_t(i)]->GetWheelIndex(), i);
    ASSERT_NE(body->GetVehicle(), nullptr);
    EXPECT_EQ(body->GetVehicle()->getNbWheels(), 20u);
    EXPECT_EQ(module->GetVehicleCount(), 1u);
    EXPECT_EQ(module->GetTotalWheelSlots(), 20u);
    // The other direction of the same link: the module must lead from vehicle and slot back to the
    // collider.
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(module->GetWheelCollider(*body->GetVehicle(), int32_t(i)), wheels[i]);

    {
        // The capture has a scope of its own, so it covers just the refused wheel.
        LogCapture capture;
        WheelCollider* extra = AddWheel(*car, Vector3f(0, -0.2f, 6));
        EXPECT_GE(capture.Count(kTooMany), 1u);
        EXPECT_EQ(extra->GetWheelIndex(), -1);
        // A refused wheel also gives up its link to the body, so it does not count as attached
        // while it has no slot.
        EXPECT_EQ(extra->GetAttachedRigidbodySlot(), nullptr);
        EXPECT_EQ(body->GetVehicle()->getNbWheels(), 20u);
    }

    // Free slot 7; the next wheel takes it without growing the vehicle.
    PhysicsKit::KitVehicleNoDrive* vehicle = body->GetVehicle();
    // Disabling the wheel frees the slot in three places that must agree: the collider's index,
    // the kit's disabled flag and the module's lookup. The vehicle still counts 20 wheels, because
    // the others keep their indices.
    wheels[7]->SetEnabled(false);
    EXPECT_EQ(wheels[7]->GetWheelIndex(), -1);
    EXPECT_TRUE(vehicle->mWheelsSimData->getIsWheelDisabled(7));
    EXPECT_EQ(module->GetWheelCollider(*vehicle, 7), nullptr);
    WheelCollider* replacement = AddWheel(*car, Vector3f(0, -0.2f, 7));
    EXPECT_EQ(replacement->GetWheelIndex(), 7);
    // The pointer taken before the slot was freed must still be the body's vehicle, which shows
    // that reuse did not rebuild it.
    EXPECT_EQ(body->GetVehicle(), vehicle);
    EXPECT_EQ(vehicle->getNbWheels(), 20u);
    EXPECT_EQ(module->GetWheelCollider(*vehicle, 7), replacement);

    // All wheels gone: the vehicle goes with the last.
    replacement->SetEnabled(false);
    // Wheel 7 is disabled already, so a second disable must do no harm. The refused wheel is still
    // enabled but never had a slot, so it does not keep the vehicle alive.
    for (WheelCollider* wheel : wheels)
        wheel->SetEnabled(false);
    EXPECT_EQ(body->GetVehicle(), nullptr);
    EXPECT_EQ(body->GetVehicleIndex(), -1);
    EXPECT_EQ(module->GetVehicleCount(), 0u);
    EXPECT_EQ(module->GetTotalWheelSlots(), 0u);
}

TEST_F(WheelColliderTest, AVehicleAtRestCompressesEachSpringByItsShareOfTheWeight)
{
    MakeFloor();
    struct Case
    {
        float mass, spring, x;
    };
    // Both cars stay in the same scene, 40 apart, so the first is still resting on the floor while
    // the second is settling.
    for (const Case& c : {Case{1500.0f, 35000.0f, -20.0f}, Case{800.0f, 20000.0f, 20.0f}})
    {
        SCOPED_TRACE(c.mass);
        std::vector<WheelCollider*> wheels;
        Rigidbody* body = MakeCar(Vector3f(c.x, 1.0f, 0), c.mass, &wheels);
        for (WheelCollider* wheel : wheels)
            wheel->SetSuspensionSpring(JointSpring{c.spring, 4500.0f, 0.5f});
        // 8 seconds, long enough for the dampers to bring the car to rest; a balance of forces can
        // only be expected then.
        Run(400);
        const float g = std::fabs(GetPhysicsScene()->getGravity().y);
        ASSERT_GT(g, 0.0f);
        // At rest four equal springs carry the weight, so each is pressed in by m * g / (4 * k).
        // With g = 9.81 that is 1500 * 9.81 / 140000 = 0.105 for the first car and 800 * 9.81 /
        // 80000 = 0.098 for the second, both well within the travel of 0.3.
        const float expected = c.mass * g / (4.0f * c.spring);
        const PhysicsKit::KitWheelQueryResult* results = body->GetVehicleQueryResults();
        ASSERT_NE(results, nullptr);
        float totalForce = 0.0f;
        for (uint32_t i = 0; i < 4; ++i)
        {
            ASSERT_FALSE(results[i].isInAir) << i;
            const float maxDroop = body->GetVehicle()->mWheelsSimData->getSuspensionData(i).mMaxDroop;
            // The jounce is counted from the target position and is negative below it, with
            // -maxDroop at full droop. Adding maxDroop gives the compression from full droop,
            // where the spring force starts at 0. For 0.105 and a droop of 0.15 the jounce is
            // about -0.045.
            EXPECT_NEAR(results[i].suspJounce + maxDroop, expected, 1e-3f) << i;
            EXPECT_NE(results[i].tireContactShape, nullptr) << i;
            totalForce += results[i].suspSpringForce;
        }
        // The four springs together hold the weight, here to within one percent.
        EXPECT_NEAR(totalForce, c.mass * g, c.mass * g * 1e-2f);
        // Held up by its wheels, never by its own box.
        EXPECT_GT(body->GetPosition().y - 0.25f, 0.3f);
    }
}

TEST_F(WheelColliderTest, WheelsOffTheGroundHangAtFullDroopAndTriggersAreNotGround)
{
    struct Case
    {
        const char* name;
        bool floor, triggerFloor;
        float x;
    };
    for (const Case& c : {Case{"no floor", false, false, -20.0f}, Case{"trigger floor", true, true, 20.0f}})
    {
        SCOPED_TRACE(c.name);
        if (c.floor)
            MakeFloor(c.triggerFloor);
        Rigidbody* body = MakeCar(Vector3f(c.x, 1.0f, 0), 1000.0f);
        // Without gravity the car stays at its height, so the wheels have the same distance to the
        // trigger floor in each of the 3 steps. Falling would change the case being tested.
        body->SetUseGravity(false);
        Run(3);
        const PhysicsKit::KitWheelQueryResult* results = body->GetVehicleQueryResults();
        for (uint32_t i = 0; i < 4; ++i)
        {
            const float maxDroop = body->GetVehicle()->mWheelsSimData->getSuspensionData(i).mMaxDroop;
            EXPECT_TRUE(results[i].isInAir) << i;
            EXPECT_EQ(results[i].suspSpringForce, 0.0f) << i;
            // A wheel without ground hangs at the lower end of its travel: with the default
            // distance and target this is -0.3 * 0.5 = -0.15.
            EXPECT_FLOAT_EQ(results[i].suspJounce, -maxDroop) << i;
            EXPECT_EQ(results[i].tireContactShape, nullptr) << i;
        }
        // With gravity off, any spring force would show as vertical speed. This checks the effect
        // on the body besides the reported results.
        EXPECT_NEAR(body->GetVelocity().y, 0.0f, 1e-4f);
    }
}

TEST_F(WheelColliderTest, SidewaysSlipPushesAgainstTheSlide)
{
    MakeFloor();
    Rigidbody* body = MakeCar(Vector3f(0, 1.0f, 0), 1200.0f);
    // 3 seconds for the car to settle, so that the tires are loaded when the slide begins.
    Run(150);
    struct Case
    {
        float sideways;
    };
    for (const Case& c : {Case{2.0f}, Case{-2.0f}})
    {
        SCOPED_TRACE(c.sideways);
        // The whole velocity is replaced, so the car slides purely sideways, with no forward speed
        // left to mix in.
        body->SetVelocity(Vector3f(c.sideways, 0, 0));
        Run(1);
        const PhysicsKit::KitWheelQueryResult* results = body->GetVehicleQueryResults();
        for (uint32_t i = 0; i < 4; ++i)
        {
            ASSERT_FALSE(results[i].isInAir);
            // The lateral direction is +X for a car facing +Z: the slip has the slide's sign.
            EXPECT_NEAR(results[i].tireLateralDir.x, 1.0f, 1e-3f);
            // The product is positive only if slip and slide have the same sign, so one check
            // serves both directions. The speed check below uses the product in the same way.
            EXPECT_GT(results[i].lateralSlip * c.sideways, 0.0f) << i;
        }
        const float after = body->GetVelocity().x;
        EXPECT_LT(std::fabs(after), std::fabs(c.sideways)) << "the tires slow the slide";
        EXPECT_GT(after * c.sideways, 0.0f) << "without turning it round in one step";
        // Another 4 seconds bring the slide to an end, and the second case starts from the car at
        // rest that this leaves.
        Run(200);
        EXPECT_NEAR(body->GetVelocity().x, 0.0f, 0.05f);
    }
}

TEST_F(WheelColliderTest, SuspensionRaysSkipTheirOwnVehicleTriggersAndIgnoredPairs)
{
    // The boxes stand 10 apart and away from the car. The filter is called directly below, so
    // their places do not matter to its answer; they only need to keep clear of each other.
    Transform* other = MakeObject("Other", Vector3f(10, 0, 0));
    auto* solid = AddCollider<BoxCollider>(*other);
    Transform* zone = MakeObject("Zone", Vector3f(20, 0, 0));
    auto* trigger = AddCollider<BoxCollider>(*zone);
    trigger->SetIsTriggerSlot(true);
    Transform* ghost = MakeObject("Ghost", Vector3f(30, 0, 0));
    auto* ignored = AddCollider<BoxCollider>(*ghost);
    Transform* car = MakeObject("Car", Vector3f(0, 1, 0));
    AddBody(*car);
    auto* own = AddCollider<BoxCollider>(*car);
    WheelCollider* wheel = AddWheel(*car, Vector3f(0, -0.2f, 0));
    wheel->SetIgnoreCollision(ignored, true);
    // Writes the filter words of the vehicles on the dirty list. Without this update the car's own
    // box would not yet carry the vehicle index, and the skip of its own body could not be tested.
    module->Update(kStep);

    const PhysicsKit::KitFilterData ray = wheel->GetVehicle()->mWheelsSimData->getSceneQueryFilterData(0);
    // The ray names its wheel by instance ID, which lets the filter look up the pairs this wheel
    // ignores.
    EXPECT_EQ(ray.word1, uint32_t(wheel->GetInstanceID()));
    // The upper half of word2 holds the vehicle index plus 1, so that 0 can mean no vehicle.
    EXPECT_EQ(ray.word2 >> 16, 1u) << "vehicle index 0 + 1";
    ASSERT_EQ(own->GetShape()->getQueryFilterData().word2 >> 16, 1u) << "the dirty list marked the own shape";

    struct Case
    {
        const char* name;
        Collider* collider;
        PhysicsKit::KitFilterData query;
        PhysicsKit::KitQueryHitType expected;
    };
    // Each variant starts from the real ray and changes only the words under test. The other two
    // below follow the same plan.
    PhysicsKit::KitFilterData noWheel = ray;
    noWheel.word1 = 0;
    noWheel.word3 = 0;
    PhysicsKit::KitFilterData otherVehicle = ray;
    // The value 2 in the upper half stands for vehicle index 1. Against the same box this shows
    // that the skip compares vehicle indices and does not refuse each shape that belongs to a
    // vehicle.
    otherVehicle.word2 = 2u << 16;
    PhysicsKit::KitFilterData detectOff = ray;
    // Or-ed in, so that the vehicle index in the upper half stays as it was.
    detectOff.word2 |= kFilterDetectCollisionsOff;
    const Case cases[] = {
        {"a solid box", solid, ray, PhysicsKit::KitQueryHitType::kBlock},
        {"its own body", own, ray, PhysicsKit::KitQueryHitType::kNone},
        {"its own body from another vehicle", own, otherVehicle, PhysicsKit::KitQueryHitType::kBlock},
        {"a trigger", trigger, ray, PhysicsKit::KitQueryHitType::kNone},
        {"an ignored collider", ignored, ray, PhysicsKit::KitQueryHitType::kNone},
        {"no wheel words", solid, noWheel, PhysicsKit::KitQueryHitType::kNone},
        {"detection off", solid, detectOff, PhysicsKit::KitQueryHitType::kNone},
    };
    for (const Case& c : cases)
    {
        // No ray is cast: the filter gets the shape, its query words and its actor as a scene
        // query would pass them. The answer is a block or nothing at all, never a touch in these
        // cases.
        PhysicsKit::KitShape& shape = *c.collider->GetShape();
        uint32_t flags = 0;
        EXPECT_EQ(
            SuspensionRayPreFilter(c.query, shape.getQueryFilterData(), shape, *shape.getActor(), flags),
            c.expected)
            << c.name;
    }
}

TEST_F(WheelColliderTest, RemovedVehiclesHandTheirIndexToTheLastAndTheBatchGrows)
{
    MakeFloor();
    std::vector<WheelCollider*> first, second;
    Rigidbody* a = MakeCar(Vector3f(-10, 1, 0), 1000.0f, &first);
    Transform* secondCar = nullptr;
    Rigidbody* b = MakeCar(Vector3f(10, 1, 0), 1000.0f, &second, &secondCar);
    // Indices are given in the order the vehicles appear, and the module keeps them without gaps.
    EXPECT_EQ(a->GetVehicleIndex(), 0);
    EXPECT_EQ(b->GetVehicleIndex(), 1);
    EXPECT_EQ(module->GetTotalWheelSlots(), 8u);
    // Clears the marks left by building the cars, so that a mark found later comes from the
    // removal.
    module->Update(kStep);
    EXPECT_TRUE(module->GetDirtyList().empty());

    // Vehicle 0 goes with its last wheel, and the last vehicle moves into the gap. Its index
    // changes from 1 to 0, but its rays and shapes still carry 2 in their upper halves. That is
    // why it must be marked dirty and its words written again.
    for (WheelCollider* wheel : first)
        wheel->SetEnabled(false);
    EXPECT_EQ(module->GetVehicleCount(), 1u);
    EXPECT_EQ(b->GetVehicleIndex(), 0);
    EXPECT_EQ(module->GetVehicle(0), b->GetVehicle());
    EXPECT_TRUE(module->IsDirty(0));
    module->Update(kStep);
    EXPECT_FALSE(module->IsDirty(0));
    // Rays and body shapes must both be rewritten to 0 + 1 = 1. If only one side were, the rays
    // would no longer know the car's own box and would take it for ground.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(b->GetVehicle()->mWheelsSimData->getSceneQueryFilterData(i).word2 >> 16, 1u) << i;
    auto* box = static_cast<BoxCollider*>(
        GameObjectQueryComponent(secondCar->GetGameObject(), BoxCollider::GetClassRuntimeType()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word2 >> 16, 1u);

    // More wheels than the batch holds: it grows to the slots plus 32 spare rays.
    EXPECT_EQ(module->GetBatchCapacity(), kVehicleBatchInitialCapacity);
    // 7 buses with 20 wheels each add 140 slots to the 4 left, which makes 144 slots and a grown
    // batch of 176 rays.
    std::vector<Rigidbody*> buses;
    for (int bus = 0; bus < 7; ++bus)
    {
        Transform* transform = MakeObject("Bus", Vector3f(float(bus) * 10.0f, 5, 30));
        buses.push_back(AddBody(*transform));
        for (int i = 0; i < 20; ++i)
            AddWheel(*transform, Vector3f(float(i % 2) - 0.5f, -0.2f, float(i / 2) - 5.0f));
    }
    const uint32_t slots = module->GetTotalWheelSlots();
    EXPECT_EQ(slots, 4u + 7u * 20u);
    module->Update(kStep);
    EXPECT_EQ(module->GetBatchCapacity(), slots + kVehicleBatchSpareRays);
    // These steps add no wheels, so a batch that grew on each update would be caught here.
    Run(5);
    EXPECT_EQ(module->GetBatchCapacity(), slots + kVehicleBatchSpareRays) << "no growth without new wheels";
    // Every wheel of every bus was cast: each has a result with a line of its own.
    for (Rigidbody* bus : buses)
        EXPECT_GT(bus->GetVehicleQueryResults()[19].suspLineLength, 0.0f);
}

TEST_F(WheelColliderTest, LayerChangesReachTheRayAndRecreateBuildsTheWheelAgain)
{
    Transform* car = MakeObject("Car", Vector3f(0, 1, 0));
    Rigidbody* body = AddBody(*car);
    WheelCollider* wheel = AddWheel(*car, Vector3f(0, -0.2f, 0));
    // The new layer must reach word0 of the ray straight away: there is no module update between
    // the change and the check.
    GameObjectSetLayer(wheel->GetGameObject(), 9);
    EXPECT_EQ(body->GetVehicle()->mWheelsSimData->getSceneQueryFilterData(0).word0, 9u);

    // The only wheel of the car, so the vehicle goes with it and the message below has to build
    // both again.
    wheel->CleanupShapeSlot();
    ASSERT_EQ(wheel->GetWheelIndex(), -1);
    EXPECT_EQ(body->GetVehicle(), nullptr);
    MessageData none;
    GameObjectSendMessage(wheel->GetGameObject(), kForceRecreateCollider, none);
    EXPECT_EQ(wheel->GetWheelIndex(), 0);
    ASSERT_NE(body->GetVehicle(), nullptr);
    // The new ray takes its layer from the game object, so the change made before the rebuild is
    // not lost.
    EXPECT_EQ(body->GetVehicle()->mWheelsSimData->getSceneQueryFilterData(0).word0, 9u);
}

TEST_F(WheelColliderTest, ARemovedGroundShapeLeavesNoContactBehind)
{
    BoxCollider* floor = MakeFloor();
    Rigidbody* body = MakeCar(Vector3f(0, 1.0f, 0), 1000.0f);
    Run(20);
    // Used only for comparison while the floor still has its shape; the pointer is dead after the
    // cleanup below.
    const PhysicsKit::KitShape* ground = floor->GetShape();
    // The same results are read before and after the cleanup, which works because the car keeps
    // its vehicle throughout.
    const PhysicsKit::KitWheelQueryResult* results = body->GetVehicleQueryResults();
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_EQ(results[i].tireContactShape, ground) << i;
    // No step runs between this and the checks, so the removal itself has to clear the contacts.
    // Leaving it to the next step would keep pointers to a destroyed shape and actor in the
    // results until then.
    floor->CleanupShapeSlot();
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(results[i].isInAir) << i;
        EXPECT_EQ(results[i].tireContactShape, nullptr) << i;
        EXPECT_EQ(results[i].tireContactActor, nullptr) << i;
    }
    // The next steps cast new rays, and with the floor's shape gone they must find nothing again.
    Run(2);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(results[i].isInAir) << i;
}

TEST_F(WheelColliderTest, PlacementFollowsTheCentreOfMassAndTheTarget)
{
    Transform* car = MakeObject("Car", Vector3f(0, 1, 0));
    Rigidbody* body = AddBody(*car);
    WheelCollider* wheel = AddWheel(*car, Vector3f(0.5f, -0.2f, 1.0f));
    // The kit offsets are measured from the centre of mass, so moving it shifts the wheel: z
    // becomes 1 - 0.5 = 0.5. The pose call after it makes the wheel place itself anew.
    body->SetCenterOfMass(Vector3f(0, 0, 0.5f));
    wheel->PoseChangedSlot(true);
    const PhysicsKit::KitVehicleWheelsSimData& sim = *wheel->GetVehicle()->mWheelsSimData;
    const float t = wheel->GetSuspensionSpring().targetPosition;
    const float sW = wheel->GetWorldSuspensionDistance();
    const PhysicsKit::KitVec3 centre = sim.getWheelCentreOffset(0);
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    // The wheel's centre sits at the target position, below the collider by the part of the travel
    // kept for compression: -0.2 - 0.5 * 0.3 = -0.35.
    EXPECT_NEAR(centre.y, -0.2f - (1.0f - t) * sW, 1e-5f);
    EXPECT_NEAR(centre.z, 0.5f, 1e-5f);
    const PhysicsKit::KitVec3 point = sim.getTireForceAppPointOffset(0);
    // With a distance of 0 the force acts at the lowest point of the wheel: -0.35 - 0.5 = -0.85.
    EXPECT_NEAR(point.y, centre.y - (wheel->GetWorldRadius() - wheel->GetWorldForceAppPointDistance()),
                1e-5f);
    wheel->SetForceAppPointDistance(0.2f);
    // The distance moves the point up from the bottom of the wheel: -0.35 - (0.5 - 0.2) = -0.65.
    EXPECT_NEAR(sim.getSuspForceAppPointOffset(0).y, centre.y - (0.5f - 0.2f), 1e-5f);
    // One wheel carries the whole body.
    EXPECT_NEAR(sim.getSuspensionData(0).mSprungMass, body->GetMass(), 1e-4f);
}

TEST_F(WheelColliderTest, AFreeRollingVehicleRunsDownASlopeAtTheSlopesAcceleration)
{
    struct Case
    {
        float degrees;
    };
    for (const Case& c : {Case{3.0f}, Case{6.0f}})
    {
        SCOPED_TRACE(c.degrees);
        const float angle = c.degrees * 3.14159265f / 180.0f;
        // The angle also sets the place, x = 60 and x = 120, so the two slopes stay apart in the
        // shared scene.
        Transform* slope = MakeObject("Slope", Vector3f(c.degrees * 20.0f, -0.5f, 0));
        // A quaternion holds half the angle. A positive turn about X lowers the +Z side, so that
        // is the way down.
        slope->SetRotation(Quaternionf(std::sin(angle / 2), 0, 0, std::cos(angle / 2)));
        AddCollider<BoxCollider>(*slope)->SetSize(Vector3f(10, 1, 200));
        Rigidbody* body = MakeCar(Vector3f(c.degrees * 20.0f, 1.0f, 0), 1000.0f);
        Run(100);
        ASSERT_GT(body->GetVelocity().z, 0.0f) << "it rolls down towards +Z";
        // The first 2 seconds cover the landing on the springs and the start of the roll.
        // Measuring from here to the end of the next 2 seconds keeps both out of the acceleration.
        const float before = body->GetVelocity().z;
        Run(100);
        const float acceleration = (body->GetVelocity().z - before) / (100 * kStep);
        // g sin(angle) along the slope, carried on its Z component; the wheels' own inertia and
        // damping take a little.
        const float g = std::fabs(GetPhysicsScene()->getGravity().y);
        // The speed along the slope gains g * sin(angle), and its Z part is that times cos(angle).
        // For 6 degrees and g = 9.81 this is 9.81 * 0.1045 * 0.9945 = 1.02.
        const float expected = g * std::sin(angle) * std::cos(angle);
        EXPECT_NEAR(acceleration, expected, 0.08f * expected);
        // Strictly below: turning the wheels takes part of the energy, so reaching the full value
        // would mean they roll without inertia or damping.
        EXPECT_LT(acceleration, expected);
        EXPECT_NEAR(body->GetVelocity().x, 0.0f, 1e-2f) << "no drift sideways";
    }
}

TEST_F(WheelColliderTest, StoredValuesOutOfRangeTakeTheSettersRulesOnAwake)
{
    // Outside any game object, so that the stored owner is none.
    auto* source = Make<WheelCollider>();
    // Gives the source the defaults that the search below looks for.
    source->Reset();
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The defaults' run of floats from the spring to the damping rate, found in the stored bytes.
    const float defaults[] = {35000.0f, 4500.0f, 0.5f, 0.3f, 0.0f, 20.0f, 0.25f};
    size_t at = 0;
    // Moves byte by byte and compares raw memory, so the run needs no alignment. If it is not
    // found, the loop ends with `at` too large for the run to fit, and the assertion below stops
    // the test before anything is patched.
    for (; at + sizeof defaults <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, defaults, sizeof defaults) == 0)
            break;
    ASSERT_LE(at + sizeof defaults, bytes.size()) << "the wheel's floats are stored in their order";
    struct Case
    {
        const char* name;
        float target, distance, mass, damping;
        float storedTarget, storedDistance, storedMass, storedDamping;
    };
    // The limits are those of the setters: the target in 0..1, distance 0 or more, mass at least
    // 1e-5, damping at least 0.001. Values that are not finite take the lower bound, so an
    // infinite target becomes 0, not 1. The last row checks that valid values pass unchanged.
    const Case cases[] = {
        {"NaN everywhere", kNaN, kNaN, kNaN, kNaN, 0.0f, 0.0f, 1e-5f, 0.001f},
        {"too large and negative", 1.5f, -2.0f, -1.0f, -3.0f, 1.0f, 0.0f, 1e-5f, 0.001f},
        {"infinite", kInf, kInf, kInf, 0.0f, 0.0f, 0.0f, 1e-5f, 0.001f},
        {"in range", 0.25f, 0.4f, 12.0f, 0.5f, 0.25f, 0.4f, 12.0f, 0.5f},
    };
    Transform* car = MakeObject("Car", Vector3f(0, 1, 0));
    Rigidbody* body = AddBody(*car);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new copy each time, so no case sees the patch of the one before.
        dynamic_array<uint8_t> patched = bytes;
        // Laid out like `defaults`; the spring, the damper and the force point distance keep their
        // stored values.
        const float values[] = {35000.0f, 4500.0f, c.target, c.distance, 0.0f, c.mass, c.damping};
        std::memcpy(patched.data() + at, values, sizeof values);
        Transform* holder = MakeObject("Wheel", Vector3f(0, 0.8f, 0));
        ASSERT_TRUE(TransformSetParent(*holder, car, TransformSetParentMode::kWorldPositionStays));
        auto* wheel = Make<WheelCollider>();
        wheel->Reset();
        // Read before the component joins the game object. The stored owner is none, so reading
        // afterwards would overwrite the link that the next line makes.
        ASSERT_TRUE(ReadObjectFromMemory(*wheel, patched, 0));
        ASSERT_TRUE(GameObjectAddComponentInternal(holder->GetGameObject(), wheel));
        // Checking the values and joining the vehicle both happen here, since reading alone just
        // fills in the fields.
        wheel->AwakeFromLoad(kAwakeFromCode);
        EXPECT_EQ(wheel->GetSuspensionSpring().targetPosition, c.storedTarget);
        EXPECT_EQ(wheel->GetSuspensionDistance(), c.storedDistance);
        EXPECT_EQ(wheel->GetMass(), c.storedMass);
        EXPECT_EQ(wheel->GetWheelDampingRate(), c.storedDamping);
        ASSERT_GE(wheel->GetWheelIndex(), 0);
        // Fetched anew in each round: disabling the wheel at the end removes the car's only wheel
        // and its vehicle, so a reference from the previous round would be dead.
        const PhysicsKit::KitVehicleWheelsSimData& sim = *body->GetVehicle()->mWheelsSimData;
        const uint32_t index = uint32_t(wheel->GetWheelIndex());
        EXPECT_EQ(sim.getWheelData(index).mMass, c.storedMass);
        EXPECT_TRUE(std::isfinite(sim.getSuspensionData(index).mMaxDroop));
        EXPECT_GE(sim.getSuspensionData(index).mMaxDroop, 0.0f);
        // Frees the slot, so that the next case starts with a car that has no wheels.
        wheel->SetEnabled(false);
    }
}

TEST_F(WheelColliderTest, ARecreatedBodyActorKeepsItsWheels)
{
    MakeFloor();
    std::vector<WheelCollider*> wheels;
    Rigidbody* body = MakeCar(Vector3f(0, 1, 0), 1000.0f, &wheels);
    Run(10);
    // A new actor (the old one's memory may be reused, so no address is compared). The wheels
    // join it again, which puts the body of an active game object back into the scene.
    body->Create(false);
    ASSERT_NE(body->GetVehicle(), nullptr);
    // The vehicle must point at the body's present actor. One still tied to the old actor would
    // drive freed memory.
    EXPECT_EQ(body->GetVehicle()->getRigidDynamicActor(), body->GetActor());
    body->Create(true);
    ASSERT_TRUE(body->IsInScene());
    ASSERT_NE(body->GetVehicle(), nullptr);
    EXPECT_EQ(body->GetVehicle()->getRigidDynamicActor(), body->GetActor());
    // Still 4: the wheels have left the old vehicle and joined the new one, with none lost and
    // none counted twice.
    EXPECT_EQ(body->GetVehicle()->getNbWheels(), 4u);
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        EXPECT_GE(wheels[i]->GetWheelIndex(), 0) << i;
        EXPECT_EQ(wheels[i]->GetAttachedRigidbodySlot(), body) << i;
    }
    EXPECT_EQ(module->GetVehicleCount(), 1u);
    Run(100);
    EXPECT_FALSE(body->GetVehicleQueryResults()[0].isInAir) << "it rests on its wheels again";

    // A body that goes away takes its vehicle; its wheels warn that they have no body.
    LogCapture capture;
    // The body is not used after this; only the module and the wheels are asked what is left.
    body->MainThreadCleanup();
    EXPECT_EQ(module->GetVehicleCount(), 0u);
    for (WheelCollider* wheel : wheels)
        EXPECT_EQ(wheel->GetWheelIndex(), -1);
}

TEST_F(WheelColliderTest, AResetThroughTheSettersRefreshesTheVehicle)
{
    Transform* car = MakeObject("Car", Vector3f(0, 1, 0));
    Rigidbody* body = AddBody(*car);
    WheelCollider* wheel = AddWheel(*car, Vector3f(0, -0.2f, 0));
    // All four values differ from the defaults, so the reset has to change each of them in the kit
    // data.
    wheel->SetMass(3.0f);
    wheel->SetRadius(0.2f);
    wheel->SetSuspensionSpring(JointSpring{1000.0f, 10.0f, 0.9f});
    wheel->SetWheelDampingRate(4.0f);
    const PhysicsKit::KitVehicleWheelsSimData& sim = *body->GetVehicle()->mWheelsSimData;
    ASSERT_EQ(sim.getWheelData(0).mMass, 3.0f);
    // The kit values are read through the reference taken before this call, so the reset must
    // refresh the vehicle in place.
    wheel->ResetWithContext();
    EXPECT_EQ(wheel->GetMass(), 20.0f);
    EXPECT_EQ(wheel->GetRadius(), 0.5f);
    EXPECT_EQ(wheel->GetSuspensionSpring(), (JointSpring{35000.0f, 4500.0f, 0.5f}));
    EXPECT_EQ(sim.getWheelData(0).mMass, 20.0f);
    EXPECT_FLOAT_EQ(sim.getWheelData(0).mRadius, 0.5f);
    EXPECT_EQ(sim.getWheelData(0).mDampingRate, 0.25f);
    EXPECT_EQ(sim.getSuspensionData(0).mSpringStrength, 35000.0f);
    // Droop and placement are derived values and must follow the reset as well: the default
    // distance 0.3 times the target 0.5 gives 0.15, and the wheel's centre goes back to -0.2 -
    // 0.15 = -0.35.
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mMaxDroop, 0.15f);
    EXPECT_FLOAT_EQ(sim.getWheelCentreOffset(0).y, -0.2f - 0.15f);
}

TEST_F(WheelColliderTest, ReleasedSceneResourcesLeaveNoVehicleBehindInBodiesOrWheels)
{
    MakeFloor();
    std::vector<WheelCollider*> wheels;
    Rigidbody* body = MakeCar(Vector3f(0, 1, 0), 1000.0f, &wheels);
    Run(5);
    // The colliders and the body stay alive while the vehicles are freed. Each pointer and index
    // they hold into the module has to be cleared at this point, or the calls below would follow
    // it into freed memory.
    module->ReleaseSceneResources();
    EXPECT_FALSE(module->HasSceneResources());
    EXPECT_EQ(module->GetVehicleCount(), 0u);
    EXPECT_EQ(module->GetTotalWheelSlots(), 0u);
    EXPECT_EQ(body->GetVehicle(), nullptr);
    EXPECT_EQ(body->GetVehicleIndex(), -1);
    EXPECT_EQ(body->GetVehicleQueryResults(), nullptr);
    for (WheelCollider* wheel : wheels)
    {
        EXPECT_EQ(wheel->GetWheelIndex(), -1);
        EXPECT_EQ(wheel->GetAttachedRigidbodySlot(), nullptr);
        // Setters and steps touch no freed vehicle.
        wheel->SetRadius(0.3f);
        // The values still have to be kept, as the wheels are built from them later.
        wheel->SetCenter(Vector3f(0, 0.1f, 0));
    }
    // The body now steps without a vehicle, and the module has no scene resources to work with.
    Run(2);

    // New resources: the wheels join a new vehicle again.
    module->CreateSceneResources();
    // The wheels are asked one by one: the first builds the vehicle and the other three join it.
    for (WheelCollider* wheel : wheels)
        wheel->CreateShapeIfNeededSlot();
    ASSERT_NE(body->GetVehicle(), nullptr);
    EXPECT_EQ(body->GetVehicle()->getNbWheels(), 4u);
    // With radius 0.3 and the centre raised by 0.1, the wheels reach 0.2 - 0.1 + 0.3 + 0.3 = 0.7
    // below the body's centre. The box reaches only 0.25 below it, so the car still comes to rest
    // on its wheels.
    Run(100);
    EXPECT_FALSE(body->GetVehicleQueryResults()[0].isInAir);
}
