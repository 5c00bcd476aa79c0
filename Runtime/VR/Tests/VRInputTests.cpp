// The VR input hub: 20 unused records after reset, the node query with kinds the engine does not
// know, the pose queries with their warnings and origins, tracked cameras put back exactly once,
// the eye view matrix checked against the eye's own world pose, and the eye separation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceRecords.h"
#include "Runtime/VR/VRInput.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Tests fill this before calling UpdateNodes. It stands in for the device, so assigning a new list
// changes what the next update reads, not what the hub already holds.
std::vector<VRNodeState> g_Reported; // what the test plug-in's node query writes
int g_Resets = 0;
std::vector<int32_t> g_TrackedIds;

// Copies as many records as both sides have room for and leaves the rest of the hub's buffer
// untouched. With 20 slots and 3 reported nodes, slots 3 to 19 keep whatever they held when the
// call was made.
void QueryNodes(void* records, int32_t count)
{
    auto* out = static_cast<VRNodeState*>(records);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(g_Reported.size()); ++i)
        out[i] = g_Reported[i];
}

// The memset clears every field first, so those not set here are zero instead of stack garbage.
// The rotation is stored as x, y, z, w.
VRNodeState Node(int32_t kind, Vector3f p, Quaternionf q = Quaternionf())
{
    VRNodeState node;
    std::memset(&node, 0, sizeof(node));
    node.kind = kind;
    node.availability = 3;
    node.position[0] = p.x;
    node.position[1] = p.y;
    node.position[2] = p.z;
    node.rotation[0] = q.x;
    node.rotation[1] = q.y;
    node.rotation[2] = q.z;
    node.rotation[3] = q.w;
    return node;
}

// Dividing by 360 instead of 180 gives the half angle in radians that a quaternion needs: 90
// degrees gives about 0.785, so s and w are both about 0.707. The axis must have unit length, or
// the result is not a unit quaternion.
Quaternionf AxisAngle(Vector3f axis, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Treats p as a point, so column 3 is added as the translation. The bottom row is not read and
// there is no divide by w, which is why the view matrix test checks entries of row 3 separately.
Vector3f Apply(const Matrix4x4f& m, Vector3f p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

void ExpectNear(Vector3f a, Vector3f b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class VRInputTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        std::memset(&block, 0, sizeof(block));
        block.queryNodes = &QueryNodes;
        // The block takes plain function pointers, so these lambdas cannot capture the fixture and
        // report through globals instead.
        block.reset = [] { ++g_Resets; };
        block.trackTransform = [](int32_t id, float*, float*) { g_TrackedIds.push_back(id); };
        // The counter outlives each test, so it is zeroed here for the expected counts to start
        // from nothing.
        g_Resets = 0;
    }
    void TearDown() override
    {
        // Swapping with an empty temporary releases the storage as well, where clear() would keep
        // the capacity. It is done before the base teardown runs.
        std::vector<VRNodeState>().swap(g_Reported);
        std::vector<int32_t>().swap(g_TrackedIds);
        EngineTest::TearDown();
    }
    Transform* NewTransform(const char* name)
    {
        GameObject* object = NewGameObject(name);
        return static_cast<Transform*>(GameObjectQueryComponent(*object, Transform::GetClassRuntimeType()));
    }
    VRDeviceBlock block{};
};

TEST_F(VRInputTest, AResetLeavesTwentyUnusedRecordsAndTellsThePlugin)
{
    VRInput input(&block);
    // Constructing the hub already resets it once, so the explicit Reset further down brings the
    // count to 2.
    EXPECT_EQ(g_Resets, 1);
    ASSERT_EQ(input.GetRecords().size(), 20u);
    std::vector<VRNodeState> states;
    EXPECT_EQ(input.GetNodeStates(states), 0u);
    for (const VRNodeState& node : input.GetRecords())
    {
        // Kind 9 marks a slot as unused. GetNodeStates leaves such slots out, hence the count of 0
        // above despite 20 records.
        EXPECT_EQ(node.kind, 9);
        EXPECT_EQ(node.availability, 0u);
        EXPECT_EQ(node.rotation[3], 1.0f);
    }
    // The unknown kind sits in the middle on purpose: the result must close the gap, with kind 4
    // at index 1.
    g_Reported = {Node(3, {1, 2, 3}), Node(12, {5, 5, 5}), Node(4, {0, 1, 0})};
    ASSERT_TRUE(input.UpdateNodes());
    EXPECT_EQ(input.GetNodeUpdateCount(), 1u);
    EXPECT_EQ(input.GetNodeStates(states), 2u); // kind 12 is no kind the engine knows
    EXPECT_EQ(states[0].kind, 3);
    EXPECT_EQ(states[1].kind, 4);
    input.Reset();
    EXPECT_EQ(g_Resets, 2);
    states.clear();
    EXPECT_EQ(input.GetNodeStates(states), 0u);

    // Every callback in this block is null, reset included, so the constructor has to cope with
    // that too. An update that fails must not advance the update count.
    VRDeviceBlock noQuery{};
    VRInput quiet(&noQuery);
    EXPECT_FALSE(quiet.UpdateNodes());
    EXPECT_EQ(quiet.GetNodeUpdateCount(), 0u);
}

TEST_F(VRInputTest, PoseQueriesWarnForManyTimeKindsAndUseTheFirstRecord)
{
    VRInput input(&block);
    // Kind 6 has just one record, yet its query below gives zero and a warning: the kind decides,
    // not how many records there are. A missing record of kind 4 also gives zero, but silently.
    g_Reported = {Node(5, {1, 0, 0}), Node(5, {2, 0, 0}), Node(6, {3, 0, 0})};
    ASSERT_TRUE(input.UpdateNodes());
    LogCapture log;
    ExpectNear(input.GetLocalPosition(5, 0), {1, 0, 0}, "first of two");
    ExpectNear(input.GetLocalPosition(4, 0), {0, 0, 0}, "no record");
    EXPECT_EQ(log.entries().size(), 0u);
    ExpectNear(input.GetLocalPosition(6, 0), {0, 0, 0}, "many-time kind");
    EXPECT_EQ(log.Count("Calling InputTracking.GetLocalPosition(XRNode) with a non-singleton node.  Please use "
                        "InputTracking.GetNodeStates to retrieve variable quantity XRNode types."),
              1u);
    const Quaternionf q = input.GetLocalRotation(7, 0);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(log.Count("Calling InputTracking.GetLocalRotation(XRNode) with a non-singleton node."), 1u);
}

TEST_F(VRInputTest, TrackedOriginsMoveThePoseAndCamerasArePutBackOnce)
{
    VRInput input(&block);
    Transform* origin = NewTransform("Origin");
    Transform* untracked = NewTransform("Untracked");
    origin->SetLocalPosition(Vector3f(10, 0, 0));
    origin->SetLocalRotation(AxisAngle({0, 1, 0}, 90));
    g_Reported = {Node(3, {1, 0, 0}, AxisAngle({0, 1, 0}, 90))};
    ASSERT_TRUE(input.UpdateNodes());
    ExpectNear(input.GetLocalPosition(3, untracked->GetInstanceID()), {1, 0, 0}, "live but never tracked");

    input.TrackCamera(origin->GetInstanceID());
    // Had the second track recorded this pose, the position query below would give (-4, 0, -1)
    // instead of (10, 0, -1).
    origin->SetLocalPosition(Vector3f(-4, 0, 0)); // the second track keeps the first pose
    input.TrackCamera(origin->GetInstanceID());
    EXPECT_EQ(g_TrackedIds, (std::vector<int32_t>{origin->GetInstanceID()}));
    // Recorded (10, 0, 0) turned 90 degrees about y: (1, 0, 0) becomes (0, 0, -1).
    ExpectNear(input.GetLocalPosition(3, origin->GetInstanceID()), {10, 0, -1}, "tracked origin");
    const Quaternionf r = input.GetLocalRotation(3, origin->GetInstanceID());
    const Quaternionf expected = AxisAngle({0, 1, 0}, 180);
    // q and -q are the same rotation, so the absolute dot product is compared with 1 instead of
    // the components. The origin's 90 degrees and the node's 90 degrees add up to 180.
    EXPECT_NEAR(std::fabs(r.x * expected.x + r.y * expected.y + r.z * expected.z + r.w * expected.w), 1.0f, 1e-5f);

    input.UntrackCamera(origin->GetInstanceID());
    ExpectNear(origin->GetLocalPosition(), {10, 0, 0}, "put back at untrack");
    origin->SetLocalPosition(Vector3f(3, 3, 3));
    input.UntrackCamera(origin->GetInstanceID()); // once only
    ExpectNear(origin->GetLocalPosition(), {3, 3, 3}, "no second restore");

    // Tracking again after an untrack records a fresh pose, here (3, 3, 3), and Reset restores
    // that one.
    input.TrackCamera(origin->GetInstanceID());
    origin->SetLocalPosition(Vector3f(7, 7, 7));
    input.Reset();
    ExpectNear(origin->GetLocalPosition(), {3, 3, 3}, "put back at reset");
    EXPECT_FALSE(input.IsTracked(origin->GetInstanceID()));
}

TEST_F(VRInputTest, TheEyeViewMatrixInvertsTheEyesWorldPose)
{
    VRInput input(&block);
    Transform* camera = NewTransform("Camera");
    camera->SetLocalPosition(Vector3f(1, 2, 3));
    camera->SetLocalRotation(AxisAngle({0, 1, 0}, 30));
    const Quaternionf head = AxisAngle({1, 0, 0}, 20);
    const Vector3f centre(0, 1.6f, 0);
    // The earlier left-eye record is overridden by the later one.
    g_Reported = {Node(0, {9, 9, 9}), Node(2, centre, head), Node(0, centre + RotateVector(head, {-0.03f, 0, 0}), head)};
    ASSERT_TRUE(input.UpdateNodes());
    const Matrix4x4f view = input.GetEyeViewMatrix(0, camera->GetInstanceID());
    // The eye sits 3 cm left of the centre in the head's frame, the camera carries the centre.
    const Quaternionf q = camera->GetRotation();
    // The head's 1.6 height and 20 degree pitch drop out, because only the eye's offset from the
    // centre, taken in the head's frame, is added to the camera.
    const Vector3f eyeWorld = camera->GetPosition() + RotateVector(q, Vector3f(-0.03f, 0, 0));
    ExpectNear(Apply(view, eyeWorld), {0, 0, 0}, "the eye is the view's origin");
    ExpectNear(Apply(view, eyeWorld + RotateVector(q, Vector3f(0, 0, 1))), {0, 0, -1}, "forward is -z");
    ExpectNear(Apply(view, eyeWorld + RotateVector(q, Vector3f(0, 1, 0))), {0, 1, 0}, "up is y");
    EXPECT_EQ(view.Get(3, 0), 0.0f);
    EXPECT_EQ(view.Get(3, 3), 1.0f);

    // Without a camera and without the centre record: the identity pose.
    g_Reported = {Node(0, {0.5f, 0, 0})};
    // The plug-in writes one record now, so the identity result also needs the centre record of
    // the previous update to be gone. The eye's own 0.5 offset is ignored without a centre.
    ASSERT_TRUE(input.UpdateNodes());
    const Matrix4x4f identity = input.GetEyeViewMatrix(0, 0);
    ExpectNear(Apply(identity, {1, 2, 3}), {1, 2, -3}, "only the z flip");
}

TEST_F(VRInputTest, EyeSeparationComesFromTheFirstTwoRecords)
{
    VRInput input(&block);
    const Quaternionf turned = AxisAngle({0, 1, 0}, 180); // x axis reversed
    struct Case
    {
        VRNodeState a, b;
        float separation;
    };
    // Only distance along x counts, so the y and z differences in the second case change nothing.
    // In the third both eyes are at x = 0.032, but the first one's reversed axis makes that
    // -0.032, and 0.032 - (-0.032) = 0.064.
    const Case cases[] = {
        {Node(0, {-0.032f, 0, 0}), Node(1, {0.032f, 0, 0}), 0.064f},
        {Node(0, {-0.03f, 5, 0}), Node(1, {0.03f, -5, 2}), 0.06f},
        {Node(0, {0.032f, 0, 0}, turned), Node(1, {0.032f, 0, 0}), 0.064f},
    };
    for (const Case& c : cases)
    {
        g_Reported = {c.a, c.b};
        ASSERT_TRUE(input.UpdateNodes());
        EXPECT_NEAR(input.GetEyeSeparation(), c.separation, 1e-5f);
    }
}
} // namespace

namespace
{
// The backup provider is installed while a hub lives and answers from the current device's hub.
TEST_F(VRInputTest, TheTrackingProviderAnswersFromTheCurrentDevicesHub)
{
    // Static so that the captureless onEvent lambda can reach it.
    static std::vector<int32_t> s_Events;
    VRDeviceDefinition definition{};
    definition.isPresent = [] { return true; };
    definition.fillBlock = [](VRDeviceBlock* b) {
        b->queryNodes = &QueryNodes;
        b->onEvent = [](int32_t event, intptr_t) { s_Events.push_back(event); };
        return 1;
    };
    {
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(false));
        auto* provider = static_cast<VRInputTracking*>(GetXRInputBackupTrackingProvider());
        ASSERT_NE(provider, nullptr);
        ASSERT_EQ(provider, &device.GetInput()->GetTracking());
        // Not the current device yet: default answers.
        EXPECT_EQ(provider->GetLocalRotation(3).w, 1.0f);
        EXPECT_FALSE(provider->IsPositionalTrackingDisabled());
        // From here on the same provider pointer answers with this device's data instead of
        // defaults.
        SetCurrentVRDevice(&device);
        g_Reported = {Node(3, {0, 1.7f, 0})};
        ASSERT_TRUE(device.GetInput()->UpdateNodes());
        ExpectNear(provider->GetLocalPosition(3), {0, 1.7f, 0}, "head");
        EXPECT_EQ(provider->GetNodeUpdateCount(), 1u);
        std::vector<VRNodeState> states;
        EXPECT_EQ(provider->GetNodeStates(states), 1u);
        provider->SetPositionalTrackingDisabled(true);
        EXPECT_TRUE(provider->IsPositionalTrackingDisabled());
        // The provider's flag is the inverse of the device's: disabling through one reads as false
        // on the other.
        EXPECT_FALSE(device.GetPositionalTracking());
        s_Events.clear();
        provider->Recenter(); // inactive: not sent
        device.SetEnabled(true);
        // Drops anything sent while enabling, so the comparison sees just the event from the
        // second Recenter.
        s_Events.clear();
        provider->Recenter();
        EXPECT_EQ(s_Events, (std::vector<int32_t>{15}));
        device.Shutdown();
        EXPECT_EQ(GetXRInputBackupTrackingProvider(), nullptr);
        // The current device is cleared while the local object still exists, so the global does
        // not outlast it.
        SetCurrentVRDevice(nullptr);
    }
    std::vector<int32_t>().swap(s_Events);
}
} // namespace
