// XR input tracking: the node rules and names, node events queued and delivered once delivery is
// enabled, the trackable rules of the pose queries, and rotation normalisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRInputTracking.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Filled by Observe and compared as text. Each entry reads kind:nodeKind:uniqueId:flag, so
// "2:4:11:t" is event kind 2 on a node of kind 4 from device 11, tracked. It sits at file scope
// because the observer is a plain function registered with a null user pointer.
std::vector<std::string> g_Events;

void Observe(const XRTrackingEvent& e, void*)
{
    g_Events.push_back(std::to_string(e.kind) + ":" + std::to_string(e.nodeKind) + ":" + std::to_string(e.uniqueId) +
                       ":" + (e.tracked ? "t" : "f"));
}

// Appends the position feature before the rotation feature, so a full pose takes two consecutive
// feature indexes. Tests that write state by literal index depend on this order. The feature name
// doubles as its usage name.
void AddPose(XRInputDeviceDefinition& d, const std::string& prefix, bool withRotation = true)
{
    d.AddFeatureWithUsage((prefix + "Position").c_str(), kXRInputFeatureAxis3D, (prefix + "Position").c_str());
    if (withRotation)
        d.AddFeatureWithUsage((prefix + "Rotation").c_str(), kXRInputFeatureRotation, (prefix + "Rotation").c_str());
}

class XRInputTrackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XRInputRegistry::Get().ResetForTests();
        // Delivery is static state that a scene load switches on. Left on by an earlier test, it
        // would break the expectation that events wait.
        XRInputTracking::ResetDeliveryForTests();
        XRInputTracking::SetEventObserver(&Observe, nullptr);
        g_Events.clear();
    }
    void TearDown() override
    {
        XRInputTracking::SetEventObserver(nullptr, nullptr);
        XRInputTracking::ResetDeliveryForTests();
        XRInputRegistry::Get().ResetForTests();
        // Swapping with an empty vector also gives up the storage, which clear() would keep until
        // the program exits.
        std::vector<std::string>().swap(g_Events);
    }
};

TEST_F(XRInputTrackingTest, TheNodeRulesMakeNamedNodes)
{
    struct Case
    {
        int32_t role;
        std::vector<std::string> prefixes;
        std::vector<std::string> names;
        std::vector<int32_t> kinds;
    };
    // Role 1 makes a node for each of its five prefixes, and CenterEye and Camera share kind 2.
    // Roles 2, 3 and 6 use only the Device pose and take the bare device name, so the extra
    // LeftEye under role 3 adds nothing. Role 7, or role 2 without a Device pose, makes no node.
    const Case cases[] = {
        {1,
         {"LeftEye", "RightEye", "CenterEye", "Camera", "Device"},
         {"HMD - Left Eye", "HMD - Right Eye", "HMD - Center Eye", "HMD - Center Eye", "HMD - Head"},
         {0, 1, 2, 2, 3}},
        {2, {"Device"}, {"HMD"}, {4}},
        {3, {"Device", "LeftEye"}, {"HMD"}, {5}},
        {6, {"Device"}, {"HMD"}, {8}},
        {7, {"Device"}, {}, {}},
        {2, {"LeftEye"}, {}, {}},
    };
    for (const Case& c : cases)
    {
        XRInputDeviceDefinition d;
        d.SetName("HMD");
        d.SetRole(static_cast<uint32_t>(c.role));
        for (const std::string& prefix : c.prefixes)
            AddPose(d, prefix);
        XRInputDevice device(d);
        XRInputTracking tracking;
        tracking.OnDeviceConnected(device);
        std::vector<std::string> names;
        std::vector<int32_t> kinds;
        for (const XRTrackingNode& node : tracking.GetNodes())
        {
            names.push_back(node.name);
            kinds.push_back(node.nodeKind);
        }
        EXPECT_EQ(names, c.names) << c.role;
        EXPECT_EQ(kinds, c.kinds) << c.role;
        // No update runs here, so the added events are still queued.
        EXPECT_EQ(tracking.GetPendingEvents().size(), c.kinds.size()) << "one node-added event per node";
    }
}

TEST_F(XRInputTrackingTest, WithoutARotationUsageThereIsNoNode)
{
    XRInputDeviceDefinition d;
    d.SetRole(1);
    AddPose(d, "LeftEye", false);
    AddPose(d, "Device", false);
    XRInputDevice device(d);
    XRInputTracking tracking;
    tracking.OnDeviceConnected(device);
    EXPECT_TRUE(tracking.GetNodes().empty());
}

TEST_F(XRInputTrackingTest, EventsWaitForDeliveryAndFollowTheTrackedFlag)
{
    XRInputDeviceDefinition hand;
    hand.SetName("Hand");
    hand.SetRole(2);
    hand.deviceId = 11;
    AddPose(hand, "Device");
    // Built before IsTracked joins the definition. The same definition is then reused under id 12,
    // and the expected events rely on those later edits not reaching this device.
    XRInputDevice untracked(hand);
    hand.deviceId = 12;
    const uint32_t isTracked = hand.AddFeatureWithUsage("IsTracked", kXRInputFeatureBinary, "IsTracked");
    XRInputDevice flagged(hand);
    XRInputTracking tracking;
    tracking.OnDeviceConnected(untracked);
    tracking.OnDeviceConnected(flagged);
    tracking.OnUpdate(0);
    EXPECT_TRUE(g_Events.empty()) << "nothing is delivered before a scene load";
    // Only the two added events wait. The tracked change of device 11 is not queued by an update
    // made while delivery is off.
    EXPECT_EQ(tracking.GetPendingEvents().size(), 2u);
    GlobalCallbacksGet()[kGlobalCallbackSceneLoaded].InvokeAll();
    ASSERT_TRUE(XRInputTracking::IsDeliveryEnabled());
    tracking.OnUpdate(0);
    // Added events carry f even for device 11; its tracked state follows as a separate kind 2
    // event. Device 12 has the feature but no value set, so it stays untracked.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"0:4:11:f", "0:4:12:f", "2:4:11:t"}))
        << "no IsTracked feature counts as tracked";
    g_Events.clear();
    const uint8_t on = 1;
    ASSERT_EQ(flagged.GetState().SetBinaryValue(isTracked, &on), 0);
    tracking.OnUpdate(1);
    tracking.OnUpdate(0);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"2:4:12:t"})) << "each event once";
    g_Events.clear();
    tracking.OnDeviceDisconnected(flagged);
    tracking.OnUpdate(0);
    // Disconnecting a tracked device reports the loss of tracking, kind 3, before the removal,
    // kind 1.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"3:4:12:t", "1:4:12:t"}));
    EXPECT_EQ(tracking.GetNodes().size(), 1u);
}

TEST_F(XRInputTrackingTest, PoseQueriesFollowTheTrackingStateAndNormalise)
{
    XRInputDeviceDefinition d;
    d.SetName("HMD");
    d.SetRole(1);
    AddPose(d, "CenterEye");
    AddPose(d, "Camera");
    const uint32_t state = d.AddFeatureWithUsage("TrackingState", kXRInputFeatureDiscreteState, "TrackingState");
    XRInputDevice device(d);
    XRInputTracking tracking;
    tracking.OnDeviceConnected(device);
    // The two positions differ so that an answer taken from the Camera node, which has the same
    // kind, would show as 9 instead of 1.
    const Vector3f centre(1.0f, 2.0f, 3.0f), camera(9.0f, 9.0f, 9.0f);
    // Length 2 on purpose: dividing by it turns z from 2 into 1.
    const Quaternionf turn(0.0f, 0.0f, 2.0f, 0.0f);
    // Indexes follow the AddPose calls: 0 and 1 are the CenterEye position and rotation, 2 is the
    // Camera position.
    device.GetState().SetAxis3DValue(0, &centre);
    device.GetState().SetRotationValue(1, &turn);
    device.GetState().SetAxis3DValue(2, &camera);
    struct Case
    {
        uint32_t bits;
        bool position;
        bool rotation;
    };
    // Bit 1 permits the position and bit 2 the rotation, each on its own, so a value of 2 gives a
    // rotation but no position.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}})
    {
        device.GetState().SetDiscreteStateValue(state, &c.bits);
        // Starting values that no successful query here would return, so an output written on
        // failure is noticed.
        Vector3f where(-1.0f, -1.0f, -1.0f);
        Quaternionf rotation(5.0f, 5.0f, 5.0f, 5.0f);
        EXPECT_EQ(tracking.GetNodePosition(kXRNodeCenterEye, where), c.position) << c.bits;
        EXPECT_EQ(tracking.GetNodeRotation(kXRNodeCenterEye, rotation), c.rotation) << c.bits;
        EXPECT_EQ(where.x, c.position ? 1.0f : -1.0f) << "the first centre-eye node answers; failures leave it";
        EXPECT_EQ(rotation.z, c.rotation ? 1.0f : 5.0f) << "normalised";
    }
    Vector3f none;
    EXPECT_FALSE(tracking.GetNodePosition(kXRNodeLeftHand, none));
    // A zero quaternion has no length to divide by, so the result is the identity.
    const Quaternionf identity = XRNormalizeRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x, 0.0f);
}

TEST_F(XRInputTrackingTest, TheBackupProviderSlotIsClearedOnlyByItsHolder)
{
    struct Provider : IXRInputBackupTrackingProvider
    {
    } a, b;
    SetXRInputBackupTrackingProvider(&a);
    // Clearing with a pointer other than the stored one must do nothing, so a provider going away
    // late cannot drop its successor.
    ClearXRInputBackupTrackingProvider(&b);
    EXPECT_EQ(GetXRInputBackupTrackingProvider(), &a);
    ClearXRInputBackupTrackingProvider(&a);
    EXPECT_EQ(GetXRInputBackupTrackingProvider(), nullptr);
}
} // namespace
